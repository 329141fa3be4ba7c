"""The web server's side of FastCGI for the tests: a program started the FastCGI way (standard
input a listening socket of its own), and requests sent to it one connection each as a web
server sends them, whose FCGI_STDOUT, FCGI_STDERR and application status come back."""
import os
import socket
import struct
import subprocess
import tempfile

VERSION = 1
BEGIN_REQUEST, END_REQUEST, PARAMS, STDIN, STDOUT, STDERR = 1, 3, 4, 5, 6, 7
RESPONDER = 1
REQUEST_ID = 1


def record(kind, content=b""):
    return struct.pack(">BBHHBx", VERSION, kind, REQUEST_ID, len(content), 0) + content


def length(n):
    return bytes([n]) if n < 128 else struct.pack(">I", n | 0x80000000)


def name_value_pairs(params):
    out = b""
    for name, value in params.items():
        name, value = name.encode(), value.encode()
        out += length(len(name)) + length(len(value)) + name + value
    return out


def receive(connection, size):
    data = b""
    while len(data) < size:
        more = connection.recv(size - len(data))
        if not more:
            raise ConnectionError("the FastCGI process closed the connection mid-record")
        data += more
    return data


class FastCgiProcess:
    """`program` started with a listening socket as its standard input, in `cwd` with `env`; its
    own standard error (not a request's) is kept in a file."""

    def __init__(self, program, cwd, env):
        self.dir = tempfile.TemporaryDirectory()
        self.address = os.path.join(self.dir.name, "socket")
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(self.address)
        self.listener.listen(8)
        self.log = open(os.path.join(self.dir.name, "stderr"), "w+b")
        self.process = subprocess.Popen([program], stdin=self.listener.fileno(), cwd=cwd,
                                        env=env, stdout=subprocess.DEVNULL, stderr=self.log)

    def get(self, params):
        """Sends one request with the CGI variables `params`; returns its FCGI_STDOUT and
        FCGI_STDERR (bytes) and its application status."""
        out, err, status = b"", b"", None
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as connection:
            connection.connect(self.address)
            connection.sendall(record(BEGIN_REQUEST, struct.pack(">HB5x", RESPONDER, 0)) +
                               record(PARAMS, name_value_pairs(params)) + record(PARAMS) +
                               record(STDIN))
            while status is None:
                _, kind, _, size, padding = struct.unpack(">BBHHBx", receive(connection, 8))
                content = receive(connection, size + padding)[:size]
                if kind == STDOUT:
                    out += content
                elif kind == STDERR:
                    err += content
                elif kind == END_REQUEST:
                    status = struct.unpack(">I", content[:4])[0]
        return out, err, status

    def resident_kib(self):
        with open(f"/proc/{self.process.pid}/status", encoding="ascii") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        raise RuntimeError("no VmRSS")

    def close(self):
        """Ends the listening socket, so that the process's wait for a request ends; returns its
        exit status and what it wrote on its own standard error."""
        self.listener.shutdown(socket.SHUT_RDWR)
        self.listener.close()
        status = self.process.wait(timeout=60)
        self.log.seek(0)
        written = self.log.read()
        self.log.close()
        self.dir.cleanup()
        return status, written
