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
# Python turns SIGINT into KeyboardInterrupt and ignores SIGPIPE and SIGXFSZ.
_NATIVE_SIGNALS = [getattr(signal, name) for name in ("SIGINT", "SIGPIPE", "SIGXFSZ") if hasattr(signal, name)]


def main(argv: Optional[Sequence[str]] = None) -> int:
    """Run the command line with `argv` (default: ``sys.argv[1:]``); return its exit status."""
    args = list(sys.argv[1:] if argv is None else argv)
    for stream in (sys.stdout, sys.stderr):
        if stream is not None:
            stream.flush()
    # The C++ side installs its own handlers while it runs; until then the
    # signals behave as they do for the dorv program.
    previous = {}
    for number in _NATIVE_SIGNALS:
        try:
            previous[number] = signal.signal(number, signal.SIG_DFL)
        except ValueError:  # not the main thread: leave the handlers alone
            pass
    try:
        return _dorv_cli.dorv_main(["dorv", *args])
    finally:
        for number, handler in previous.items():
            signal.signal(number, handler)
