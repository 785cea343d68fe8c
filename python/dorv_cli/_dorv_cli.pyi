# Types of the C++ side of the dorv_cli package.
from typing import List

def dorv_main(args: List[str]) -> int: ...
