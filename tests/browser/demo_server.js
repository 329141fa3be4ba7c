// Starts the web server OVELYN_DEMO_SERVER names (lighttpd, lighttpd-fastcgi or nginx; see
// demo/serve.sh) on a site built by demo/build-site.sh, on 127.0.0.1 and a free port, and stops
// it again by its pid.
"use strict";
const { spawn } = require("child_process");
const net = require("net");
const path = require("path");

const serveScript = path.join(__dirname, "..", "..", "demo", "serve.sh");
const serverKind = process.env.OVELYN_DEMO_SERVER || "lighttpd";

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

function accepts(port) {
  return new Promise((resolve) => {
    const socket = net.connect(port, "127.0.0.1");
    socket.on("connect", () => { socket.destroy(); resolve(true); });
    socket.on("error", () => resolve(false));
  });
}

// Resolves to { url, pid, stop() } once the server accepts connections (within 10 s); rejects
// with the server's own words when it does not come up. With `cacheMaxAge` (seconds) the
// program adds caching headers to its replies.
async function startDemoServer(siteDir, { cacheMaxAge } = {}) {
  const port = await freePort();
  const cacheArguments = cacheMaxAge === undefined ? [] : ["--cache-max-age", String(cacheMaxAge)];
  const child = spawn(serveScript,
                      ["--server", serverKind, "--port", String(port), ...cacheArguments, siteDir],
                      { stdio: ["ignore", "ignore", "pipe"] });
  let errors = "";
  child.stderr.on("data", (chunk) => { errors += chunk; });
  const exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code, signal })));
  let running = true;
  exited.then(() => { running = false; });
  // A test run that ends in any way, a signal included, takes the server with it (SIGTERM, on
  // which the script stops what it started).
  const killOnExit = () => { if (running) process.kill(child.pid, "SIGTERM"); };
  const killOnSignal = (signal) => { killOnExit(); process.kill(process.pid, signal); };
  process.on("exit", killOnExit);
  for (const signal of ["SIGINT", "SIGTERM"]) process.once(signal, killOnSignal);

  const stop = async () => {
    if (running) {
      process.kill(child.pid, "SIGTERM");
      const timer = setTimeout(() => { if (running) process.kill(child.pid, "SIGKILL"); }, 5000);
      await exited;
      clearTimeout(timer);
    }
    process.removeListener("exit", killOnExit);
    for (const signal of ["SIGINT", "SIGTERM"]) process.removeListener(signal, killOnSignal);
  };

  const deadline = Date.now() + 10000;
  while (!(await accepts(port))) {
    if (!running || Date.now() > deadline) {
      await stop();
      throw new Error(`${serverKind} did not come up on port ${port}: ${errors.trim() || "no message"}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return { url: `http://127.0.0.1:${port}`, pid: child.pid, stop };
}

module.exports = { startDemoServer, serverKind };
