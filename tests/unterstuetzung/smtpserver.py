#!/usr/bin/env python3
"""A loopback SMTP server for the tests: plain, STARTTLS or implicit TLS, with an optional
login. It prints "PORT <n>" once it listens, counts connections and writes every message it
accepts, decoded by Python's own email package, as JSON into the output folder."""

import argparse
import asyncio
import email
import email.policy
import json
import logging
import os
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult

# The package logs a warning about its own use of a deprecated session field on every login.
logging.getLogger("mail.log").setLevel(logging.ERROR)


def schreiben(ordner, name, daten):
    pfad = os.path.join(ordner, name)
    with open(pfad + ".tmp", "wb") as datei:
        datei.write(daten)
    os.replace(pfad + ".tmp", pfad)


class Zaehler:
    verbindungen = 0
    anmeldungen = []
    nachrichten = 0


class Handler:
    def __init__(self, ordner):
        self.ordner = ordner

    async def handle_DATA(self, server, session, envelope):
        Zaehler.nachrichten += 1
        n = Zaehler.nachrichten
        roh = envelope.original_content or envelope.content
        nachricht = email.message_from_bytes(roh, policy=email.policy.default)
        text = ""
        anhaenge = []
        for teil in nachricht.walk():
            if teil.is_multipart():
                continue
            if teil.get_content_disposition() == "attachment":
                daten = teil.get_payload(decode=True)
                datei = f"anhang_{n}_{len(anhaenge)}.bin"
                schreiben(self.ordner, datei, daten)
                anhaenge.append({"dateiname": teil.get_filename(), "typ": teil.get_content_type(), "datei": datei})
            elif teil.get_content_type() == "text/plain":
                text = teil.get_content()
        eintrag = {
            "von": envelope.mail_from,
            "an": envelope.rcpt_tos,
            "angemeldet": bool(session.authenticated),
            "tls": server.transport.get_extra_info("ssl_object") is not None,
            "subject": str(nachricht["Subject"]),
            "subject_roh": roh.split(b"\r\n\r\n", 1)[0].decode("ascii", "replace"),
            "from": str(nachricht["From"]),
            "to": str(nachricht["To"]),
            "typ": nachricht.get_content_type(),
            "text": text,
            "anhaenge": anhaenge,
        }
        schreiben(self.ordner, f"nachricht_{n}.json", json.dumps(eintrag).encode())
        return "250 OK"


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--modus", choices=["plain", "starttls", "ssl"], default="plain")
    p.add_argument("--zert")
    p.add_argument("--schluessel")
    p.add_argument("--benutzer")
    p.add_argument("--passwort")
    p.add_argument("--ausgabe", required=True)
    a = p.parse_args()

    ctx = None
    if a.modus != "plain":
        ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        ctx.load_cert_chain(a.zert, a.schluessel)

    def pruefen(server, session, envelope, mechanism, auth_data):
        ok = (a.benutzer is not None and auth_data.login.decode() == a.benutzer
              and auth_data.password.decode() == a.passwort)
        Zaehler.anmeldungen.append({"login": auth_data.login.decode(), "ok": ok})
        schreiben(a.ausgabe, "anmeldungen.json", json.dumps(Zaehler.anmeldungen).encode())
        # Not handled here: the server itself answers a refusal with 535.
        return AuthResult(success=ok, handled=False)

    class Sitzung(SMTP):
        def connection_made(self, transport):
            if self._original_transport is None and self.transport is None:
                Zaehler.verbindungen += 1
                schreiben(a.ausgabe, "verbindungen.txt", str(Zaehler.verbindungen).encode())
            super().connection_made(transport)

    handler = Handler(a.ausgabe)
    kw = dict(authenticator=pruefen, auth_require_tls=(a.modus == "starttls"), hostname="smtp.test")
    if a.modus == "starttls":
        kw.update(tls_context=ctx, require_starttls=True)

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    server = loop.run_until_complete(loop.create_server(
        lambda: Sitzung(handler, loop=loop, **kw), "127.0.0.1", 0, ssl=ctx if a.modus == "ssl" else None))
    schreiben(a.ausgabe, "verbindungen.txt", b"0")
    print("PORT", server.sockets[0].getsockname()[1], flush=True)
    # Ends when the test closes our standard input, or is killed.
    loop.add_reader(sys.stdin.fileno(), loop.stop)
    loop.run_forever()


if __name__ == "__main__":
    main()
