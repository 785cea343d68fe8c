"""Dorv's command line as a module: ``python -m dorv_cli run -r ROOT``.

The same program as the ``dorv`` executable, with the same options, output,
failure report and exit status.
"""
import signal
import sys
from typing import Optional, Sequence

from dorv import __version__

from . import _dorv_cli

__all__ = ["__version__", "main"]

# Signals whose Python-level handling would differ from the dorv program's:
# Python turns SIGINT into KeyboardInterrupt (unless it was ignored when the
# process started: then it stays ignored, as it would for the program) and
# ignores SIGPIPE and SIGXFSZ.
_PYTHON_HANDLERS = {"SIGINT": (signal.default_int_handler,), "SIGPIPE": (signal.SIG_IGN,), "SIGXFSZ": (signal.SIG_IGN,)}


def main(argv: Optional[Sequence[str]] = None) -> int:
    """Run the command line with `argv` (default: ``sys.argv[1:]``); return its exit status."""
    args = list(sys.argv[1:] if argv is None else argv)
    for stream in (sys.stdout, sys.stderr):
        if stream is not None:
            stream.flush()
    # The C++ side installs its own handlers while it runs; until then the
    # signals behave as they do for the dorv program.
    previous = {}
    for name, python_handlers in _PYTHON_HANDLERS.items():
        number = getattr(signal, name, None)
        if number is None or signal.getsignal(number) not in python_handlers:
            continue
        try:
            previous[number] = signal.signal(number, signal.SIG_DFL)
        except ValueError:  # not the main thread: leave the handlers alone
            pass
    try:
        return _dorv_cli.dorv_main(["dorv", *args])
    finally:
        for number, handler in previous.items():
            signal.signal(number, handler)
