#!/usr/bin/python3
# A bus that is there and never answers: a Unix socket at PATH that takes
# every connection and reads nothing. Prints "ready" once listening; runs
# until killed. Usage: silent_socket.py PATH
import socket
import sys

listener = socket.socket(socket.AF_UNIX)
listener.bind(sys.argv[1])
listener.listen(64)
print("ready", flush=True)
held = []
while True:
    held.append(listener.accept()[0])
