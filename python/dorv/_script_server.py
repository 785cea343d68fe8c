"""The script server behind ``dorv run --warm``.

``dorv`` starts one per run (per worker that runs scripts at the same time)
as ``python -c BOOT MODULE...``: it imports ``dorv`` and the modules named
on its command line once, then forks one child per script, and the child
runs the script as ``python SCRIPT`` would. It listens only on file
descriptor 3, one end of a socket pair that ``dorv`` made: nothing else can
ask it to run code. When that socket closes (``dorv`` ended, however) it
kills what it still runs and exits.

Requests: a 4-byte big-endian length, then NUL-separated fields: the
request id, the script path and how the script's environment differs from
the server's ("NAME=value" to set, "NAME" to remove);
four descriptors ride along: standard input, output and error for the
script and its working directory. Replies are lines: "ready",
"error MESSAGE" (start-up), "started ID PID", "exited ID STATUS" (the exit
status, or minus the signal that ended the script), "failed ID MESSAGE".
Only low-level modules are used here, so that a script finds few modules
it did not import itself.
"""
import os
import sys

import _signal
import _socket
import select

CONTROL_FD = 3
_MAX_FDS = 4


class _Request:
    __slots__ = ("rid", "path", "env", "fds")

    def __init__(self, rid, path, env, fds):
        self.rid = rid
        self.path = path
        self.env = env
        self.fds = fds


class _Server:
    def __init__(self):
        os.set_inheritable(CONTROL_FD, False)
        self.sock = _socket.socket(_socket.AF_UNIX, _socket.SOCK_STREAM, 0, CONTROL_FD)
        identity = os.fstat(CONTROL_FD)
        self.identity = (identity.st_dev, identity.st_ino)
        self.parent = os.getppid()
        self.children = {}  # pid -> request id
        self.wake_r, self.wake_w = os.pipe()
        os.set_blocking(self.wake_w, False)
        os.set_blocking(self.wake_r, False)
        self.buffer = b""
        self.pending_fds = []

    def socket_intact(self):
        try:
            now = os.fstat(CONTROL_FD)
        except OSError:
            return False
        return (now.st_dev, now.st_ino) == self.identity

    def send(self, line):
        self.sock.sendall(line.encode("utf-8", "backslashreplace") + b"\n")

    def close_in_child(self):
        _signal.set_wakeup_fd(-1)
        for fd in (self.wake_r, self.wake_w):
            os.close(fd)
        self.sock.close()

    def watch_children(self):
        _signal.signal(_signal.SIGCHLD, _ignore)
        _signal.set_wakeup_fd(self.wake_w, warn_on_full_buffer=False)

    def reap(self):
        while self.children:
            try:
                pid, status = os.waitpid(-1, os.WNOHANG)
            except ChildProcessError:
                return
            if pid == 0:
                return
            rid = self.children.pop(pid, None)
            if rid is not None:
                self.send("exited %s %d" % (rid, _returncode(status)))

    def read_more(self):
        """Reads what the socket holds; False at its end."""
        data, ancdata, _flags, _addr = self.sock.recvmsg(65536, _socket.CMSG_SPACE(64 * 4))
        for level, kind, payload in ancdata:
            if level == _socket.SOL_SOCKET and kind == _socket.SCM_RIGHTS:
                usable = len(payload) - len(payload) % 4
                self.pending_fds.extend(int.from_bytes(payload[i : i + 4], sys.byteorder) for i in range(0, usable, 4))
        if not data:
            return False
        self.buffer += data
        return True

    def next_request(self):
        if len(self.buffer) < 4:
            return None
        size = int.from_bytes(self.buffer[:4], "big")
        if len(self.buffer) < 4 + size or len(self.pending_fds) < _MAX_FDS:
            return None
        fields = self.buffer[4 : 4 + size].split(b"\0")
        self.buffer = self.buffer[4 + size :]
        fds, self.pending_fds = self.pending_fds[:_MAX_FDS], self.pending_fds[_MAX_FDS:]
        return _Request(fields[0].decode("ascii"), os.fsdecode(fields[1]), fields[2:], fds)

    def serve(self):
        """Serves until the socket closes; returns a request in a forked child."""
        poller = select.poll()
        poller.register(self.sock.fileno(), select.POLLIN)
        poller.register(self.wake_r, select.POLLIN)
        self.watch_children()
        while True:
            events = poller.poll(1000)
            if os.getppid() != self.parent:
                return None  # dorv is gone and nobody closed the socket for it
            for fd, _mask in events:
                if fd == self.wake_r:
                    _drain(self.wake_r)
                    self.reap()
                    continue
                if not self.read_more():
                    return None
                while True:
                    request = self.next_request()
                    if request is None:
                        break
                    if self.start(request):
                        return request
            self.reap()

    def start(self, request):
        """Forks the script's process; True in the child."""
        try:
            pid = os.fork()
        except OSError as error:
            for fd in request.fds:
                os.close(fd)
            self.send("failed %s %s" % (request.rid, error))
            return False
        if pid == 0:
            self.close_in_child()
            return True
        for fd in request.fds:
            os.close(fd)
        self.children[pid] = request.rid
        self.send("started %s %d" % (request.rid, pid))
        return False

    def end(self):
        # What dorv started must not outlive it.
        for pid in list(self.children):
            try:
                os.killpg(pid, 9)
            except OSError:
                try:
                    os.kill(pid, 9)
                except OSError:
                    pass
        for pid in list(self.children):
            try:
                os.waitpid(pid, 0)
            except OSError:
                pass


def _ignore(_signum, _frame):
    pass


def _drain(fd):
    try:
        while os.read(fd, 512):
            pass
    except (BlockingIOError, InterruptedError):
        pass


def _returncode(status):
    if os.WIFSIGNALED(status):
        return -os.WTERMSIG(status)
    return os.WEXITSTATUS(status)


# ------------------------------------------------------------------ the child


def _reset_signals():
    # A fresh interpreter's: its own three, the default for the rest.
    python_own = {_signal.SIGINT: _signal.default_int_handler}
    for name in ("SIGPIPE", "SIGXFSZ"):
        number = getattr(_signal, name, None)
        if number is not None:
            python_own[number] = _signal.SIG_IGN
    for number in _signal.valid_signals():
        if number in (_signal.SIGKILL, _signal.SIGSTOP):
            continue
        wanted = python_own.get(number, _signal.SIG_DFL)
        try:
            if _signal.getsignal(number) is not wanted:
                _signal.signal(number, wanted)
        except (OSError, ValueError, RuntimeError):
            pass
    if hasattr(_signal, "pthread_sigmask"):
        _signal.pthread_sigmask(_signal.SIG_SETMASK, [])


def _reseed():
    # Global random states made at import would give every script the same
    # stream; `random` reseeds itself after a fork, numpy's legacy one does not.
    for name in ("random", "numpy.random"):
        seed = getattr(sys.modules.get(name), "seed", None)
        if seed is not None:
            try:
                seed()
            except Exception:  # noqa: BLE001 - a module that cannot be reseeded stays as it is
                pass


def _std_stream(fd, write, template, buffered_stdio, name):
    # As the interpreter makes sys.stdin, sys.stdout and sys.stderr at start-up.
    import io

    buffering = 0 if write and not buffered_stdio else -1
    buffer = io.open(fd, "wb" if write else "rb", buffering, closefd=False)
    raw = buffer.raw if buffering else buffer
    try:
        raw.name = name
    except AttributeError:
        pass
    stream = io.TextIOWrapper(
        buffer,
        encoding=getattr(template, "encoding", None),
        errors=getattr(template, "errors", None),
        newline="\n",
        line_buffering=buffered_stdio and (raw.isatty() or fd == 2),
        write_through=not buffered_stdio,
    )
    stream.mode = "w" if write else "r"
    return stream


def _set_environment(changes):
    # "NAME=value" sets, "NAME" removes: how the script's environment differs
    # from the one this server started with.
    env = os.environb if hasattr(os, "environb") else os.environ
    for change in changes:
        name, sep, value = change.partition(b"=")
        if env is os.environ:
            name, value = os.fsdecode(name), os.fsdecode(value)
        try:
            if sep:
                env[name] = value
            else:
                env.pop(name, None)
        except (OSError, ValueError):
            pass


def _become_script_process(request):
    os.setsid()
    stdin, stdout, stderr, cwd = request.fds
    for fd, target in ((stdin, 0), (stdout, 1), (stderr, 2)):
        os.dup2(fd, target)
    os.fchdir(cwd)
    for fd in set(request.fds):
        if fd > 2:
            os.close(fd)
    _reset_signals()
    _reseed()
    _set_environment(request.env)
    templates = (sys.__stdin__, sys.__stdout__, sys.__stderr__)
    buffered = not getattr(templates[1], "write_through", False)
    sys.stdin = sys.__stdin__ = _std_stream(0, False, templates[0], buffered, "<stdin>")
    sys.stdout = sys.__stdout__ = _std_stream(1, True, templates[1], buffered, "<stdout>")
    sys.stderr = sys.__stderr__ = _std_stream(2, True, templates[2], buffered, "<stderr>")


def _program_name():
    argv = getattr(sys, "orig_argv", None)
    return argv[0] if argv else "python"


def _importer(path):
    for hook in sys.path_hooks:
        try:
            return hook(path)
        except ImportError:
            continue
    return None


def _print_exception(error, code):
    # As the interpreter reports an uncaught exception, without the server's frames.
    tb = error.__traceback__
    while tb is not None and tb.tb_frame.f_code is not code:
        tb = tb.tb_next
    error.__traceback__ = tb
    sys.last_type, sys.last_value, sys.last_traceback = type(error), error, tb
    if sys.version_info >= (3, 12):
        sys.last_exc = error
    hook = getattr(sys, "excepthook", None)
    if hook is None:
        os.write(2, b"sys.excepthook is missing\n")
        return
    hook_error = None
    try:
        _top_level(hook, (type(error), error, tb))
    except BaseException as raised:  # noqa: B902 - as the interpreter does
        hook_error = raised
    if hook_error is None:
        return
    if isinstance(hook_error, SystemExit):
        _finish(_system_exit_status(hook_error))
    # Reported as the interpreter reports it: from the hook's own frame on,
    # and not as raised while handling the script's exception.
    if hook_error.__context__ is error:
        hook_error.__context__ = None
    hook_tb = hook_error.__traceback__
    while hook_tb is not None and hook_tb.tb_frame.f_code in (_print_exception.__code__, _top_level.__code__):
        hook_tb = hook_error.__traceback__ = hook_tb.tb_next
    sys.stderr.write("Error in sys.excepthook:\n")
    sys.__excepthook__(type(hook_error), hook_error, hook_tb)
    sys.stderr.write("\nOriginal exception was:\n")
    sys.__excepthook__(type(error), error, tb)


def _run_script(request):
    """Runs the script as `python SCRIPT` would and ends the process as the interpreter ends it."""
    path = request.path
    sys.argv = [path]
    if hasattr(sys, "orig_argv"):
        sys.orig_argv = [_program_name(), path]
    importer = _importer(path) if os.path.exists(path) else None
    safe_path = getattr(sys.flags, "safe_path", False)
    if importer is not None:
        # A folder or zip file with __main__.py.
        if not safe_path:
            sys.path.insert(0, path)
        import runpy

        run = runpy._run_module_as_main
        _exit_after(lambda: _top_level(run, ("__main__", False)), run.__code__)
    try:
        with open(path, "rb") as file:
            source = file.read()
    except OSError as error:
        sys.stderr.write(
            "%s: can't open file %r: [Errno %d] %s\n" % (_program_name(), path, error.errno, os.strerror(error.errno))
        )
        _finish(2)
    if b"\0" in source or not _decodes_as_python_reads(source):
        _exec_python(path)  # Python's own reading gives its own error text
    try:
        code = compile(source, path, "exec", dont_inherit=True)
    except (SyntaxError, ValueError):
        _exec_python(path)
    if not safe_path:
        sys.path.insert(0, os.path.dirname(os.path.realpath(path)))
    import builtins
    import types

    main = types.ModuleType("__main__")
    if hasattr(sys.modules.get("__main__"), "__annotations__"):
        main.__annotations__ = {}
    main.__builtins__ = builtins
    main.__file__ = path
    main.__cached__ = None
    main.__loader__ = sys.modules["_frozen_importlib_external"].SourceFileLoader("__main__", path)
    sys.modules["__main__"] = main

    def forget_file():
        # As the interpreter does once the script and its report are done.
        main.__dict__.pop("__file__", None)
        main.__dict__.pop("__cached__", None)

    _exit_after(lambda: _top_level(code, main.__dict__), code, forget_file)


def _decodes_as_python_reads(source):
    # Python reads a file without a coding declaration as UTF-8, comments
    # included; one with a declaration is decoded by compile() itself.
    if source.startswith(b"\xef\xbb\xbf"):
        source = source[3:]
    try:
        source.decode("utf-8")
        return True
    except UnicodeDecodeError:
        pass
    for line in source.split(b"\n", 2)[:2]:
        line = line.lstrip(b" \t\f")
        if not line.startswith(b"#"):
            if line.strip():
                return False
            continue
        at = line.find(b"coding")
        if at >= 0 and line[at + 6 : at + 7] in (b":", b"="):
            return True
    return False


def _exec_python(path):
    # A source Python refuses to read ends before any of it runs: the
    # interpreter itself says why, with its own text and status.
    _flush()
    try:
        os.execv(sys.executable, [_program_name(), path])
    except OSError as error:
        sys.stderr.write("%s: %s\n" % (sys.executable, error))
        _finish(1)


def _top_level(target, namespace_or_args):
    """Runs a code object in a dict, or calls a callable with a tuple, as
    the interpreter's top level does: with no frames of this server beneath
    it and its own recursion depth where `dorv._dorv` can do that."""
    detached = getattr(sys.modules.get("dorv._dorv"), "_run_detached", None)
    if detached is not None:
        return detached(target, namespace_or_args)
    if isinstance(target, type(_top_level.__code__)):
        return exec(target, namespace_or_args)
    return target(*namespace_or_args)


def _exit_after(run, code, done=None):
    ended = None
    try:
        run()
    except BaseException as error:  # noqa: B902 - whatever ends the script
        ended = error
    # Handled outside the except clause, as the interpreter handles it: what
    # a report raises is not "during handling" of the script's exception.
    _flush()
    if ended is None:
        status = 0
    elif isinstance(ended, SystemExit):
        status = _system_exit_status(ended)
    else:
        _print_exception(ended, code() if callable(code) else code)
        status = 1
    if done is not None:
        done()
    _finish(status, by_sigint=type(ended) is KeyboardInterrupt)


def _system_exit_status(error):
    # As the interpreter turns SystemExit into an exit status.
    code = error.code
    if code is None:
        return 0
    if isinstance(code, int):
        # The interpreter takes a C long, cut to an int: out of a long's
        # range is -1, otherwise the low bits (sys.exit(2**40) is status 0).
        return code & 0xFF if -(2**63) <= code < 2**63 else -1
    stream = sys.stderr
    try:
        text = str(code)
        if stream is None:
            os.write(2, text.encode("utf-8", "backslashreplace"))
        else:
            stream.write(text)
    except Exception:  # noqa: BLE001 - the interpreter drops what cannot be shown
        pass
    try:
        if stream is None:
            os.write(2, b"\n")
        else:
            stream.write("\n")
    except Exception:  # noqa: BLE001
        pass
    return 1


def _flush():
    for stream in (sys.stderr, sys.stdout):
        try:
            stream.flush()
        except Exception:  # noqa: BLE001 - the interpreter ignores these too
            pass


def _flush_std_files():
    ok = True
    for stream in (sys.stdout, sys.stderr):
        if stream is None or getattr(stream, "closed", False):
            continue
        try:
            stream.flush()
        except Exception as error:  # noqa: BLE001
            ok = False
            if stream is sys.stdout:
                sys.unraisablehook(_Unraisable(error, stream))
    return ok


class _Unraisable:
    def __init__(self, error, stream):
        self.exc_type, self.exc_value, self.exc_traceback = type(error), error, error.__traceback__
        self.exc_traceback = None  # raised by the stream itself, as the interpreter shows it
        self.err_msg, self.object = None, stream


def _clear_module_dict(namespace):
    # As the interpreter clears a module at exit: private names first, then the rest.
    for private in (True, False):
        for name in list(namespace):
            if name == "__builtins__" or (private and not (name.startswith("_") and not name.startswith("__"))):
                continue
            namespace[name] = None


def _finish(status, by_sigint=False):
    """Ends the script's process as the interpreter would, without tearing
    down the modules it shares with the server: waits for its threads, runs
    its atexit handlers, flushes its output, clears its own module (closing
    what only the script held) and collects its garbage."""
    import gc

    threading = sys.modules.get("threading")
    if threading is not None and hasattr(threading, "_shutdown"):
        try:
            threading._shutdown()
        except BaseException as error:  # noqa: B902
            sys.unraisablehook(_Unraisable(error, threading._shutdown))
    import atexit

    _top_level(atexit._run_exitfuncs, ())
    if not _flush_std_files():
        status = 120
    gc.collect()
    main = sys.modules.get("__main__")
    if main is not None:
        _clear_module_dict(main.__dict__)
    gc.collect()
    if not _flush_std_files():
        status = 120
    if by_sigint:
        _signal.signal(_signal.SIGINT, _signal.SIG_DFL)
        os.kill(os.getpid(), _signal.SIGINT)
    os._exit(status & 0xFF)


# ----------------------------------------------------------------- start-up


def main(preload):
    server = _Server()
    try:
        import dorv  # noqa: F401 - what most scripts import first

        for name in preload:
            try:
                __import__(name)
            except BaseException as error:  # noqa: B902 - any failure ends the start
                server.send("error Could not preload module '%s': %s: %s" % (name, type(error).__name__, error))
                return 1
            if not server.socket_intact():
                # Said on standard error: the socket to say it on is gone.
                sys.stderr.write(
                    "Could not preload module '%s': it closed or replaced file descriptor %d, "
                    "the script server's channel to dorv\n" % (name, CONTROL_FD)
                )
                sys.stderr.flush()
                return 1
    except BaseException as error:  # noqa: B902
        server.send("error %s: %s" % (type(error).__name__, error))
        return 1
    try:
        # What the scripts share is looked at once, here: each notes only what it adds.
        sys.modules["dorv._provenance"].snapshot()
    except Exception:  # noqa: BLE001 - a script then looks at those packages itself
        pass
    import gc

    gc.collect()
    if hasattr(gc, "freeze"):
        gc.freeze()  # the children share these pages instead of touching them
    server.send("ready")
    # Only now: until dorv reads "ready", this is where a failure shows.
    null = os.open(os.devnull, os.O_WRONLY)
    os.dup2(null, 2)
    os.close(null)
    try:
        request = server.serve()
    except BaseException as error:  # noqa: B902
        try:
            server.send("error %s: %s" % (type(error).__name__, error))
        except OSError:
            pass
        request = None
    if request is None:
        server.end()
        return 0
    _become_script_process(request)
    del server
    _run_script(request)
