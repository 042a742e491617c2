#!/bin/sh
# Writes the TLS fixtures of the tests that talk to a loopback HTTPS server:
# a test authority, a server certificate for 127.0.0.1 that it signs, a
# self-signed certificate no client trusts, and a client certificate the
# authority signs (also as client.p12, no password, for an NSS database). Valid for a century; run it from
# this folder only to make them anew.
set -eu
openssl req -x509 -newkey rsa:2048 -nodes -days 36500 -subj "/CN=Glintpage Test CA" \
    -keyout ca.key -out ca.pem
openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" -keyout server.key -out server.csr
printf 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n' > server.ext
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 36500 \
    -extfile server.ext -out server.pem
openssl req -x509 -newkey rsa:2048 -nodes -days 36500 -subj "/CN=127.0.0.1" \
    -addext "subjectAltName=IP:127.0.0.1" -keyout stranger.key -out stranger.pem
openssl req -newkey rsa:2048 -nodes -subj "/CN=Glintpage Test User/O=Glintpage Tests" \
    -keyout client.key -out client.csr
printf 'basicConstraints=CA:FALSE\nextendedKeyUsage=clientAuth\n' > client.ext
openssl x509 -req -in client.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 36500 \
    -extfile client.ext -out client.pem
openssl pkcs12 -export -in client.pem -inkey client.key -name "Glintpage Test User" -passout pass: \
    -out client.p12
rm -f server.csr server.ext client.csr client.ext ca.srl ca.key
