"""Starts valmora_local_price_api and waits until it accepts connections.

Used by the demonstration and by the tests:

    with LocalPriceApi(program, "--date", "2026-12-16") as api:
        env = dict(os.environ, **api.client_environment())
"""

import os
import selectors
import signal
import subprocess
import time


class LocalPriceApiError(RuntimeError):
    """The local price API did not come up."""


class LocalPriceApi:
    def __init__(self, program, *args, timeout=15.0):
        self.port = None
        self.ca_file = None
        self.https = "--http" not in args
        try:
            self._process = subprocess.Popen(
                [program, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE
            )
        except OSError as error:
            raise LocalPriceApiError(f"cannot start {program}: {error}") from error
        try:
            self._wait_for_port(timeout)
        except LocalPriceApiError:
            self.stop()
            raise

    def _wait_for_port(self, timeout):
        deadline = time.monotonic() + timeout
        selector = selectors.DefaultSelector()
        selector.register(self._process.stdout, selectors.EVENT_READ)
        pending = b""
        while self.port is None:
            left = deadline - time.monotonic()
            if left <= 0:
                raise LocalPriceApiError(f"no \"listening on\" line within {timeout:.0f} s")
            if not selector.select(left):
                continue
            chunk = os.read(self._process.stdout.fileno(), 4096)
            if not chunk:
                status = self._process.wait()
                errors = self._process.stderr.read().decode("utf-8", "replace").strip()
                raise LocalPriceApiError(f"it ended with status {status}: {errors}")
            pending += chunk
            *lines, pending = pending.split(b"\n")
            for line in lines:
                text = line.decode("utf-8")
                if text.startswith("ca file "):
                    self.ca_file = text[len("ca file "):]
                elif text.startswith("listening on "):
                    self.port = int(text[len("listening on "):])
        selector.close()

    @property
    def base_uri(self):
        return f"{'https' if self.https else 'http'}://127.0.0.1:{self.port}/"

    def client_environment(self):
        """The variables that point valmora_rpc_server at this API."""
        env = {"VALMORA_BASE_URI": self.base_uri}
        if self.ca_file:
            env["SSL_CERT_FILE"] = self.ca_file
        return env

    def kill(self):
        """Ends it at once with SIGKILL, answers it holds back included."""
        if self._process.poll() is None:
            self._process.kill()
        return self.stop()

    def running(self):
        return self._process.poll() is None

    def stop(self):
        """Stops it with SIGTERM, as a user would, and returns its status."""
        if self._process.poll() is None:
            self._process.send_signal(signal.SIGTERM)
            try:
                self._process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self._process.kill()
                self._process.wait()
        self._process.stdout.close()
        self._process.stderr.close()
        return self._process.returncode

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
