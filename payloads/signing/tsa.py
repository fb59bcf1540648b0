#!/usr/bin/python3
"""A minimal legacy Authenticode time-stamp server for test signing.

The time-stamping key may be RSA or elliptic-curve (ECDSA), the digest SHA-1
or SHA-256 (--digest).

osslsigncode's `-t URL` posts a base64 request holding the signer's encrypted
digest; the answer is a base64 PKCS#7 SignedData whose single signer info, made
with the time-stamping key over contentType, signingTime and messageDigest (the
hash of the encrypted digest), becomes the file's counterSignature.

Listens on 127.0.0.1 on a free port, writes that port to --port-file once it
accepts connections, and exits by itself after --lifetime seconds so that a
signing step that dies cannot leave it behind.

For the tests of the checks that must refuse a forged time stamp, the
environment variable GW_TSA_FAULT makes it answer wrongly on purpose:
"signature" flips a bit of the time stamp's signature, "digest" stamps the
hash of other bytes than the ones it was sent.
"""
import argparse
import base64
import datetime
import hashlib
import http.server
import os
import sys
import threading

from asn1crypto import cms, core, pem, x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec, padding


class LegacyTimeStampRequest(core.Sequence):
    _fields = [
        ("countersignature_type", core.ObjectIdentifier),
        ("attributes", cms.CMSAttributes, {"optional": True}),
        ("content", cms.ContentInfo),
    ]


HASHES = {"sha1": hashes.SHA1, "sha256": hashes.SHA256}


class Stamper:
    def __init__(self, cert_path, key_path, digest, fixed_time, fault=""):
        with open(cert_path, "rb") as f:
            _, _, der = pem.unarmor(f.read())
        self.cert = x509.Certificate.load(der)
        with open(key_path, "rb") as f:
            self.key = serialization.load_pem_private_key(f.read(), password=None)
        self.digest = digest
        self.fixed_time = fixed_time
        self.fault = fault

    def stamp(self, request_der):
        req = LegacyTimeStampRequest.load(request_der)
        blob = req["content"]["content"].native
        when = self.fixed_time or datetime.datetime.now(datetime.timezone.utc)
        when = when.replace(microsecond=0)
        stamped = blob + b"another file" if self.fault == "digest" else blob
        attrs = [
            cms.CMSAttribute({"type": "content_type", "values": ["data"]}),
            cms.CMSAttribute({"type": "signing_time",
                              "values": [cms.Time({"utc_time": when})]}),
            cms.CMSAttribute({"type": "message_digest",
                              "values": [hashlib.new(self.digest, stamped).digest()]}),
        ]
        # DER wants a SET OF in the order of its encodings; the signature covers it.
        attrs.sort(key=lambda a: a.dump())
        signed_attrs = cms.CMSAttributes(attrs)
        if isinstance(self.key, ec.EllipticCurvePrivateKey):
            signature = self.key.sign(signed_attrs.dump(), ec.ECDSA(HASHES[self.digest]()))
            signature_algorithm = self.digest + "_ecdsa"
        else:
            signature = self.key.sign(signed_attrs.dump(), padding.PKCS1v15(),
                                      HASHES[self.digest]())
            signature_algorithm = "rsassa_pkcs1v15"
        if self.fault == "signature":
            signature = signature[:-1] + bytes([signature[-1] ^ 0x01])
        signer = cms.SignerInfo({
            "version": "v1",
            "sid": cms.SignerIdentifier({
                "issuer_and_serial_number": cms.IssuerAndSerialNumber({
                    "issuer": self.cert.issuer,
                    "serial_number": self.cert.serial_number,
                }),
            }),
            "digest_algorithm": {"algorithm": self.digest},
            "signed_attrs": signed_attrs,
            "signature_algorithm": {"algorithm": signature_algorithm},
            "signature": signature,
        })
        signed_data = cms.SignedData({
            "version": "v1",
            "digest_algorithms": [{"algorithm": self.digest}],
            "encap_content_info": {"content_type": "data", "content": blob},
            "certificates": [self.cert],
            "signer_infos": [signer],
        })
        return cms.ContentInfo({"content_type": "signed_data",
                                "content": signed_data}).dump()


def make_handler(stamper):
    class Handler(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            try:
                length = int(self.headers.get("Content-Length", "0"))
                request = base64.b64decode(self.rfile.read(length))
                answer = base64.encodebytes(stamper.stamp(request))
            except Exception as exc:  # a bad request must not end the server
                sys.stderr.write("tsa: bad request: %s\n" % exc)
                self.send_error(400)
                return
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(len(answer)))
            self.end_headers()
            self.wfile.write(answer)

        def log_message(self, fmt, *args):
            pass

    return Handler


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--cert", required=True, help="time-stamping certificate (PEM)")
    ap.add_argument("--key", required=True, help="its private key (PEM)")
    ap.add_argument("--port-file", required=True, help="where to write the port")
    ap.add_argument("--digest", choices=sorted(HASHES), default="sha256")
    ap.add_argument("--time", type=int, help="fixed signing time (Unix seconds)")
    ap.add_argument("--lifetime", type=float, default=120.0,
                    help="seconds until the server exits by itself")
    args = ap.parse_args()

    fixed = None
    if args.time is not None:
        fixed = datetime.datetime.fromtimestamp(args.time, datetime.timezone.utc)
    fault = os.environ.get("GW_TSA_FAULT", "")
    if fault not in ("", "signature", "digest"):
        sys.exit("tsa: GW_TSA_FAULT must be signature or digest")
    stamper = Stamper(args.cert, args.key, args.digest, fixed, fault)
    server = http.server.HTTPServer(("127.0.0.1", 0), make_handler(stamper))

    timer = threading.Timer(args.lifetime, lambda: os._exit(0))
    timer.daemon = True
    timer.start()

    tmp = args.port_file + ".tmp"
    with open(tmp, "w") as f:
        f.write("%d\n" % server.server_address[1])
    os.replace(tmp, args.port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
