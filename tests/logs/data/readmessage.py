#!/usr/bin/env python3
"""Reads an e-mail file with Python's standard MIME parser and prints, as JSON, what a
mail program would see: the defects found in the message, its parts and its headers,
the headers, every part's type, and the decoded text of the HTML body."""
import email
import email.policy
import json
import sys


def main():
    with open(sys.argv[1], "rb") as f:
        msg = email.message_from_bytes(f.read(), policy=email.policy.default)
    defects = []
    parts = []
    for part in msg.walk():
        defects += [type(d).__name__ for d in part.defects]
        for name, value in part.items():
            defects += [name + ": " + type(d).__name__ for d in getattr(value, "defects", ())]
        parts.append(part.get_content_type())
    body = msg.get_body(preferencelist=("html",))
    print(json.dumps({
        "defects": defects,
        "parts": parts,
        "headers": {name.lower(): str(value) for name, value in msg.items()},
        "to": [a.addr_spec for a in msg["To"].addresses] if msg["To"] is not None else [],
        "html": body.get_content() if body is not None else None,
        "charset": body.get_content_charset() if body is not None else None,
    }))


if __name__ == "__main__":
    main()
