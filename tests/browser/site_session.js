// What the browser tests of the demo site share: the directories the environment names, the demo
// server with Chromium started and stopped together, contexts that ask the demo server alone,
// screenshots, and waiting until the program's reply is shown.
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const { launchChromium, launchBrowser } = require("./chromium");
const { startDemoServer } = require("./demo_server");

// The value of each of the environment variables `names`; throws when one is not set.
function fromEnvironment(...names) {
  const missing = names.filter((name) => !process.env[name]);
  if (missing.length) throw new Error(`set ${missing.join(" and ")}`);
  return names.map((name) => process.env[name]);
}

const [siteDir, screenshotDir] = [process.env.OVELYN_DEMO_SITE, process.env.OVELYN_SCREENSHOTS];

// Resolves to { context, page, close() }: Chromium with a persistent profile in a new temporary
// directory (`options` as for launchChromium), its first page, and what closes it and removes
// the profile.
async function launchProfile(options) {
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), "ovelyn-chromium-"));
  try {
    const context = await launchChromium(userDataDir, options);
    const page = context.pages()[0] ?? (await context.newPage());
    return {
      context, page,
      close: async () => {
        await context.close();
        fs.rmSync(userDataDir, { recursive: true, force: true });
      },
    };
  } catch (error) {
    fs.rmSync(userDataDir, { recursive: true, force: true });
    throw error;
  }
}

// Resolves to { server, browser, context, page, close() } on the demo site OVELYN_DEMO_SITE
// names (OVELYN_SCREENSHOTS names where screenshots go): the demo server, a browser for contexts
// of their own and, with `profile` (options as for launchChromium), a persistent profile's
// context and its first page. close() stops whatever was started.
async function openSession({ profile } = {}) {
  fromEnvironment("OVELYN_DEMO_SITE", "OVELYN_SCREENSHOTS");
  fs.mkdirSync(screenshotDir, { recursive: true });
  const session = {};
  session.close = async () => {
    await session.persistent?.close();
    await session.browser?.close();
    await session.server?.stop();
  };
  try {
    session.server = await startDemoServer(siteDir);
    if (profile) {
      session.persistent = await launchProfile(profile);
      ({ context: session.context, page: session.page } = session.persistent);
    }
    session.browser = await launchBrowser();
  } catch (error) {
    await session.close();
    throw error;
  }
  return session;
}

// Lets `browserContext` ask the demo server (127.0.0.1) alone: any other request is refused and
// its address added to `refused`.
function askOnlyDemoServer(browserContext, refused = []) {
  return browserContext.route("**/*", (route) => {
    const url = new URL(route.request().url());
    if (url.hostname === "127.0.0.1") return route.continue();
    refused.push(url.href);
    return route.abort();
  });
}

// A full-page screenshot of `tab` as NAME.png in OVELYN_SCREENSHOTS.
function screenshot(tab, name) {
  return tab.screenshot({ path: path.join(screenshotDir, `${name}.png`), fullPage: true });
}

const isProgramRequest = (url) => url.includes("/cgi-bin/ovelyn");

// Runs `action` and waits until the reply to the program's request it started (the first whose
// address `isReply` accepts) is shown on `tab`, with its images loaded (or failed).
async function afterReply(tab, action, isReply = isProgramRequest) {
  const reply = tab.waitForResponse((response) => isReply(response.url()));
  await action();
  await reply;
  await tab.waitForFunction(() => !document.body.hasAttribute("aria-busy") &&
                                  [...document.images].every((image) => image.complete));
}

module.exports = {
  siteDir, screenshotDir, fromEnvironment, launchProfile, openSession, askOnlyDemoServer, screenshot, afterReply,
};
