#!/usr/bin/env python3
"""Prints a network description of COUNT embedded servers, all attached and
all in the home server's bindery, each with the user GUEST whose password is
DEMO (the hash is the demo network's first one).
Usage: many_servers.py COUNT DEMO-DESCRIPTION"""
import re
import sys

count = int(sys.argv[1])
with open(sys.argv[2], encoding="utf-8") as demo:
    guest_hash = re.search(r'^hash = "([^"]+)"', demo.read(), re.M).group(1)

names = [f"FS{i:04d}" for i in range(1, count + 1)]
print("[workstation]")
print(f'home = "{names[0]}"')
print('login = "GUEST"')
print("attachments = [")
for name in names:
    print(f'  {{ server = "{name}" }},')
print("]")
for i, name in enumerate(names):
    print()
    print("[[servers]]")
    print(f'name = "{name}"')
    if i == 0:
        print("bindery = [" + ", ".join(f'"{n}"' for n in names) + "]")
    print(f'users = [{{ name = "GUEST", hash = "{guest_hash}" }}]')
