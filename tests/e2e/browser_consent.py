#!/usr/bin/python3
"""Stands in for the system browser (installed as "xdg-open" first on PATH).

Velmo opens Google's sign-in page in the browser. This script asks the stand-in Google service
to approve that request for one account straight away, then follows the redirect back to Velmo's
loopback listener, as a real browser would. It records each opening (not the address, which
carries the sign-in request) so the test can tell whether the browser was used. The stand-in
speaks HTTPS with a certificate from its test authority (VELMO_E2E_CA_FILE); Velmo's loopback
listener speaks plain HTTP on 127.0.0.1, as RFC 8252 has it.
"""

import http.client
import os
import ssl
import sys
import urllib.parse


def fetch(url: str) -> http.client.HTTPResponse:
    parts = urllib.parse.urlsplit(url)
    if parts.scheme == "https":
        context = ssl.create_default_context(cafile=os.environ["VELMO_E2E_CA_FILE"])
        connection = http.client.HTTPSConnection(parts.hostname, parts.port, timeout=10,
                                                 context=context)
    else:
        connection = http.client.HTTPConnection(parts.hostname, parts.port, timeout=10)
    target = parts.path or "/"
    if parts.query:
        target += "?" + parts.query
    connection.request("GET", target)
    return connection.getresponse()


def main() -> int:
    if len(sys.argv) != 2:
        print("browser_consent: expected one address", file=sys.stderr)
        return 2
    with open(os.environ["VELMO_E2E_BROWSER_LOG"], "a", encoding="utf-8") as log:
        log.write("opened\n")

    consent = dict(login_hint=os.environ["VELMO_E2E_ACCOUNT"], auto_approve="1")
    url = sys.argv[1] + "&" + urllib.parse.urlencode(consent)
    reply = fetch(url)
    location = reply.getheader("Location")
    if reply.status != 302 or not location:
        print(f"browser_consent: Google answered {reply.status} without a redirect", file=sys.stderr)
        return 1
    back = fetch(location)
    back.read()
    return 0 if back.status == 200 else 1


if __name__ == "__main__":
    sys.exit(main())
