// The page script of the embedding page. ovelyn_request(text) asks the ovelyn CGI with the
// query string `text` and puts the pieces of its XML reply into the page: the page element
// into #queryreply, querystatus into #querystatus, queryform into #queryform and the first
// title into the heading and the window title. checkMinLength(text, n) lets the search field
// send a request only once it holds n characters. The CGI address is the data-cgi attribute
// of this script's element.
"use strict";

const ovelynCgi = document.currentScript.dataset.cgi;
let ovelynLatestTicket = 0; // replies to requests overtaken by a newer one are dropped

class OvelynReplyError extends Error {}

// Sends `text` (a query string without "?") and shows the reply, or a readable error when the
// request fails or the reply cannot be read. Returns a promise that settles when it is shown.
function ovelyn_request(text) {
  const ticket = ++ovelynLatestTicket;
  // '#' would end the address; every other character is sent as written (the CGI decodes).
  const query = String(text ?? "").replace(/#/g, "%23");
  const address = query ? `${ovelynCgi}?${query}` : ovelynCgi;
  document.body.setAttribute("aria-busy", "true");
  return fetch(address)
    .catch((fault) => {
      throw new OvelynReplyError(`The package database could not be reached (${fault.message}).`);
    })
    .then(async (response) => {
      const body = await response.text();
      if (!response.ok)
        throw new OvelynReplyError(
          `The package database answered with an error (HTTP ${response.status} ${response.statusText}).`);
      return ovelynReadReply(body);
    })
    .then((reply) => { if (ticket === ovelynLatestTicket) ovelynShowReply(reply); })
    .catch((fault) => { if (ticket === ovelynLatestTicket) ovelynShowError(fault); })
    .finally(() => { if (ticket === ovelynLatestTicket) document.body.removeAttribute("aria-busy"); });
}

// Whether the search field's text is long enough to search for.
function checkMinLength(text, n) {
  return String(text ?? "").length >= n;
}

// The HTML pieces of a reply envelope: { page, status, form, title }, each null when absent.
function ovelynReadReply(body) {
  const doc = new DOMParser().parseFromString(body, "application/xml");
  const fault = doc.getElementsByTagName("parsererror")[0];
  if (fault) {
    // Chromium puts the parser's words into a div of the parsererror element.
    const reason = (fault.querySelector("div") ?? fault).textContent.trim().split("\n")[0];
    throw new OvelynReplyError(`The package database sent a reply that could not be read: ${reason}`);
  }
  const root = doc.documentElement;
  if (root.nodeName !== "ovelyn")
    throw new OvelynReplyError(`The package database sent an unexpected reply (<${root.nodeName}>).`);
  const reply = { page: null, status: null, form: null, title: null };
  for (const element of root.children) {
    const html = element.textContent;
    switch (element.nodeName) {
      case "querystatus": reply.status = html; break;
      case "queryform": reply.form = html; break;
      case "title": if (reply.title === null) reply.title = html; break;
      default: if (reply.page === null) reply.page = html;
    }
  }
  return reply;
}

function ovelynShowReply(reply) {
  document.getElementById("ovelyn-error").hidden = true;
  // A search sent from the form comes back without a form: the one being typed in stays.
  if (reply.form !== null) document.getElementById("queryform").innerHTML = reply.form;
  document.getElementById("querystatus").innerHTML = reply.status ?? "";
  const page = document.getElementById("queryreply");
  if (reply.page === null && reply.form === null && reply.status === null)
    page.innerHTML = '<p class="ovelyn-notice">The package database has no answer for this request.</p>';
  else
    page.innerHTML = reply.page ?? "";
  const title = ovelynTextOf(reply.title ?? "");
  document.getElementById("replytitle").textContent = title;
  if (title) document.title = title;
}

// The text of an HTML piece such as the title, whose <, >, & and " come as entities. The
// parsed document is inert: it runs no script and loads nothing.
function ovelynTextOf(html) {
  return new DOMParser().parseFromString(html, "text/html").documentElement.textContent;
}

function ovelynShowError(fault) {
  const box = document.getElementById("ovelyn-error");
  box.textContent = fault instanceof OvelynReplyError
    ? fault.message : `The reply could not be shown (${fault.message}).`;
  box.hidden = false;
}

// The page's own query string is the first request: links that open a package in the window
// 'ovelyn' name this page with the request for the package.
document.addEventListener("DOMContentLoaded", () => ovelyn_request(location.search.slice(1)));
