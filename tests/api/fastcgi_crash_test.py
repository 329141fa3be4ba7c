#!/usr/bin/env python3
"""A segmentation fault in a FastCGI process ends the request it answers as it ends a CGI run:
the stack trace on the request's FCGI_STDERR, nothing on FCGI_STDOUT, status 1; and the process
exits with status 1, for its process manager to start another. The process is held inside the
request by a configuration file that is a FIFO, and the signal is sent to it there.

Environment: see fastcgi_replies.py."""
import concurrent.futures
import os
import signal
import tempfile
import time
import unittest

from fastcgi_replies import start_fastcgi


def wait_until_reading_a_pipe(pid):
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        with open(f"/proc/{pid}/wchan", encoding="ascii") as f:
            if f.read().endswith("pipe_read"):
                return
        time.sleep(0.001)
    raise TimeoutError("the FastCGI process never read its configuration")


class Crash(unittest.TestCase):
    def test_a_segmentation_fault_ends_the_request_with_the_stack_trace_and_status_1(self):
        with tempfile.TemporaryDirectory() as directory:
            fifo = os.path.join(directory, "tarnwick.conf")
            os.mkfifo(fifo)
            process = start_fastcgi(directory)
            with concurrent.futures.ThreadPoolExecutor(1) as pool:
                reply = pool.submit(process.get, {"QUERY_STRING": ""})
                # Opening the FIFO for writing returns once the request opens its configuration;
                # the signal waits until the request reads from it (and so holds no lock of the
                # allocator that the crash handler's report takes too).
                writer = os.open(fifo, os.O_WRONLY)
                wait_until_reading_a_pipe(process.process.pid)
                os.kill(process.process.pid, signal.SIGSEGV)
                out, err, status = reply.result(timeout=60)
                os.close(writer)
            exit_status, _ = process.close()
        self.assertEqual((out, status, exit_status), (b"", 1, 1))
        first_line, _, frames = err.partition(b"\n")
        self.assertRegex(first_line, rb"^Obtained \d+ stack frames\.$")
        self.assertTrue(frames, "the frames follow the count")


if __name__ == "__main__":
    unittest.main()
