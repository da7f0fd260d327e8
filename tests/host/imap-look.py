#!/usr/bin/python3
"""Another mail client on a test account, for the host's tests: Python's imaplib over TLS.

imap-look.py PORT CAFILE USER list
    a line for each message of INBOX: its Message-ID, a tab and its flags (keywords too),
    sorted and separated by spaces
imap-look.py PORT CAFILE USER see HEADER VALUE
    sets \\Seen on the messages whose HEADER holds VALUE, as a mail app that shows them does
imap-look.py PORT CAFILE USER delete HEADER VALUE
    deletes the messages whose HEADER holds VALUE (\\Deleted, then EXPUNGE)

The password comes from IMAP_LOOK_PASSWORD.
"""
import email.parser
import imaplib
import os
import re
import ssl
import sys


def main():
    port, cafile, user, command = sys.argv[1:5]
    context = ssl.create_default_context(cafile=cafile)
    imap = imaplib.IMAP4_SSL("127.0.0.1", int(port), ssl_context=context)
    imap.login(user, os.environ["IMAP_LOOK_PASSWORD"])
    imap.select("INBOX")
    if command in ("see", "delete"):
        header, value = sys.argv[5:7]
        status, data = imap.uid("SEARCH", None, "HEADER", header, '"%s"' % value)
        flag = "(\\Seen)" if command == "see" else "(\\Deleted)"
        for uid in data[0].split():
            imap.uid("STORE", uid, "+FLAGS", flag)
        if command == "delete":
            imap.expunge()
    elif command == "list":
        status, data = imap.uid(
            "FETCH", "1:*", "(FLAGS BODY.PEEK[HEADER.FIELDS (MESSAGE-ID)])")
        lines = []
        for item in data:
            if not isinstance(item, tuple):
                continue
            flags = re.search(rb"FLAGS \(([^)]*)\)", item[0]).group(1).decode()
            headers = email.parser.BytesHeaderParser().parsebytes(item[1])
            message_id = (headers.get("Message-ID") or "").strip()
            lines.append(message_id + "\t" + " ".join(sorted(flags.split())))
        for line in sorted(lines):
            print(line)
    else:
        sys.exit("unknown command " + command)
    imap.logout()


main()
