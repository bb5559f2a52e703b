#!/usr/bin/env python3
"""Sends a flood of WS-Discovery Hellos, each from a new endpoint, to the
discovery group on one interface: the hostile case for libKovra's search
(a device bound, the duration kept, the real camera still listed).

Usage: kovra_hello_flood.py SOURCE_ADDRESS COUNT SECONDS
Run it inside a private network namespace only: it sends multicast."""
import socket
import struct
import sys
import time
import uuid

HELLO = (
    '<?xml version="1.0" encoding="UTF-8"?>'
    '<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope" '
    'xmlns:a="http://schemas.xmlsoap.org/ws/2004/08/addressing" '
    'xmlns:d="http://schemas.xmlsoap.org/ws/2005/04/discovery">'
    '<s:Header><a:Action>http://schemas.xmlsoap.org/ws/2005/04/discovery/Hello</a:Action>'
    '<a:MessageID>urn:uuid:{mid}</a:MessageID></s:Header>'
    '<s:Body><d:Hello><a:EndpointReference><a:Address>urn:uuid:{eid}</a:Address>'
    '</a:EndpointReference><d:Scopes>onvif://www.onvif.org/name/Flood</d:Scopes>'
    '<d:XAddrs>http://{source}:9/onvif/device_service</d:XAddrs>'
    '<d:MetadataVersion>1</d:MetadataVersion></d:Hello></s:Body></s:Envelope>')


def main():
    source, count, seconds = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton(source))
    sock.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_TTL, struct.pack('b', 1))
    sock.bind((source, 0))
    start = time.monotonic()
    for n in range(count):
        message = HELLO.format(mid=uuid.uuid4(), eid=uuid.uuid4(), source=source)
        try:
            sock.sendto(message.encode(), ('239.255.255.250', 3702))
        except OSError:
            pass  # a full queue drops this one, as a real flood would
        due = start + seconds * (n + 1) / count
        pause = due - time.monotonic()
        if pause > 0:
            time.sleep(pause)
    print(f'flood: {count} Hellos in {time.monotonic() - start:.1f} s')


if __name__ == '__main__':
    main()
