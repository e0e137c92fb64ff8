#!/usr/bin/env python3
"""Writes the seed corpora: small valid inputs of each fuzz target, one file per input."""
import os
import struct
import sys

top = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def amf_string(text):
    data = text.encode()
    return b"\x02" + struct.pack(">H", len(data)) + data


def amf_number(value):
    return b"\x00" + struct.pack(">d", value)


def amf_object(pairs):
    out = b"\x03"
    for name, value in pairs:
        key = name.encode()
        out += struct.pack(">H", len(key)) + key + value
    return out + b"\x00\x00\x09"


def command(name, transaction, *values):
    return amf_string(name) + amf_number(transaction) + b"".join(values)


def chunk(csid, kind, payload, stream=0):
    return (bytes([csid, 0, 0, 0]) + struct.pack(">I", len(payload))[1:] + bytes([kind]) +
            struct.pack("<I", stream) + payload)


def status(code):
    return command("onStatus", 0, b"\x05", amf_object([("level", amf_string("status")), ("code", amf_string(code))]))


login = chunk(3, 20, command("_result", 1, b"\x05", amf_object([("code", amf_string("NetConnection.Connect.Success"))])))
created = chunk(3, 20, command("_result", 4, b"\x05", amf_number(1)))
chunk_size = chunk(2, 1, struct.pack(">I", 4096))
window = chunk(2, 5, struct.pack(">I", 2500000))
ping = chunk(2, 4, b"\x00\x06\x00\x00\x00\x01")
published = chunk(3, 20, status("NetStream.Publish.Start"), 1)
bw_done = chunk(3, 20, command("onBWDone", 0, b"\x05"))


def uvox(kind, text):
    payload = text.encode() + b"\x00"
    return b"\x5a\x00" + struct.pack(">HH", kind, len(payload)) + payload + b"\x00"


adts = bytes([0xFF, 0xF1, 0x50, 0x80, 100 >> 3, ((100 & 7) << 5) | 0x1F, 0xFC]) + b"\x21" * 93

seeds = {
    "fuzz_amf0": {
        "result": command("_result", 1, b"\x05", amf_object([("code", amf_string("NetConnection.Connect.Success"))])),
        "onstatus": status("NetStream.Publish.Start"),
        "unpublish": status("NetStream.Unpublish.Success"),
        "ecma": command("_error", 2, b"\x05", b"\x08\x00\x00\x00\x01" + struct.pack(">H", 4) + b"code" +
                        amf_string("NetStream.Publish.BadName") + b"\x00\x00\x09"),
    },
    "fuzz_rtmpchunkreader": {
        "login": b"\x07" + chunk_size + window + login + created,
        "pieces": b"\x00" + ping + published,
    },
    "fuzz_rtmpsink": {
        "published": chunk_size + window + bw_done + login + created + published + ping,
        "refused": login + chunk(3, 20, command("_error", 1, b"\x05", amf_object([("code", amf_string("NetConnection.Connect.Rejected"))]))),
        "badname": login + created + chunk(3, 20, status("NetStream.Publish.BadName"), 1),
    },
    "fuzz_ultravoxsink": {
        "accepted": (uvox(0x1009, "ACK:2.1:key") + uvox(0x1001, "ACK") + uvox(0x1040, "ACK") + uvox(0x1002, "ACK") +
                     uvox(0x1003, "ACK") + uvox(0x1008, "ACK:16377") + uvox(0x1100, "ACK") + uvox(0x1103, "ACK") +
                     uvox(0x1004, "ACK")),
        "denied": uvox(0x1009, "ACK:2.1:key") + uvox(0x1001, "NAK:2.1:Deny"),
        "standby": uvox(0x1009, "ACK:2.1:key") + uvox(0x1004, "ACK"),
    },
    "fuzz_icecastsink": {
        "ok": b"HTTP/1.0 200 OK\r\n\r\n",
        "continue": b"HTTP/1.1 100 Continue\r\n\r\n",
        "refused": b"HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n",
        "title": (b"HTTP/1.0 200 OK\r\nContent-Length: 72\r\n\r\n"
                  b"<?xml version=\"1.0\"?><iceresponse><message>Metadata update successful</message>"
                  b"<return>1</return></iceresponse>"),
    },
    "fuzz_shoutcastsink": {
        "ok2": b"OK2\r\nicy-caps:11\r\n\r\n",
        "invalid": b"invalid password\r\n",
        "http": b"HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n",
    },
    "fuzz_statuspages": {
        "icecast": (b'{"icestats":{"source":[{"listenurl":"http://127.0.0.1:8000/live","listeners":3,'
                    b'"listener_peak":5},{"listenurl":"http://127.0.0.1:8000/other","listeners":1}]}}'),
        "seven": b"<html><body>2,1,7,100,2,128,Artist - Title</body></html>",
        "statistics": (b"<SHOUTCASTSERVER><STREAMSTATS><STREAM id=\"1\"><CURRENTLISTENERS>4</CURRENTLISTENERS>"
                       b"<PEAKLISTENERS>9</PEAKLISTENERS></STREAM></STREAMSTATS></SHOUTCASTSERVER>"),
        "counts": b'{"totalstreams":1,"currentlisteners":6,"peaklisteners":8}',
    },
    "fuzz_webservices": {
        "feed": b"<feed><entry><yt:videoId>abcdefghijk</yt:videoId></entry><entry><yt:videoId>lmnopqrstuv</yt:videoId></entry></feed>",
        "twitch": b'{"error":"Unauthorized","status":401,"message":"Invalid OAuth token"}',
        "streams": b'{"data":[{"type":"live","viewer_count":42}]}',
        "video": b'{"items":[{"liveStreamingDetails":{"concurrentViewers":"17"}}]}',
    },
    "fuzz_flvtags": {
        "adts": adts * 3,
        "avc": bytes([1, 0x64, 0, 0x1F, 0xFF, 0xE1, 0, 4, 0x67, 0x64, 0, 0x1F, 1, 0, 2, 0x68, 0xEE]),
    },
    "fuzz_serveraddress": {
        "icecast": b"http://source:secret@radio.example.com:8000/live",
        "rtmps": b"rtmps://a.rtmps.youtube.com/live2",
        "ipv6": b"https://[::1]:8443/stream.mp3",
        "bare": b"127.0.0.1:8000",
    },
    "fuzz_recordingnames": {
        "pattern": b"%Y-%m-%d %H-%M-%S - %station%.%ext%Artist / Title: Live?",
        "plain": b"recording%artist% - %title%",
    },
    "fuzz_texthelpers": {
        "status": b"HTTP/1.1 200 OK\r\nServer: Icecast 2.4.4\r\n\r\n",
        "title": "Sigur R\u00f3s - Hopp\u00edpolla & <more>".encode(),
        "numbers": struct.pack("<q", 3725) + b"tail",
    },
}

for target, files in seeds.items():
    folder = os.path.join(top, target)
    os.makedirs(folder, exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)
sys.exit(0)
