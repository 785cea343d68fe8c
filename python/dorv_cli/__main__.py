import sys

from dorv_cli import main

sys.exit(main())
