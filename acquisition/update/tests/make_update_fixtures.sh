#!/bin/sh
# Makes the TLS and signing fixtures of the update tests in DIR: a test CA
# (ca.pem) with a server certificate for 127.0.0.1 (server.pem, server.key),
# and two Ed25519 key pairs: the release key (sign.key, sign.pub) and another
# one (other.key) whose signatures the program must refuse.
set -eu
dir=$1
cd "$dir"
ec="-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
openssl req -x509 $ec -keyout ca.key -out ca.pem -days 2 -subj "/CN=Update Test CA" 2>/dev/null
openssl req $ec -keyout server.key -out server.csr -subj "/CN=127.0.0.1" 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' \
  > server.ext
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile server.ext \
  -out server.pem 2>/dev/null
openssl genpkey -algorithm ed25519 -out sign.key 2>/dev/null
openssl pkey -in sign.key -pubout -out sign.pub 2>/dev/null
openssl genpkey -algorithm ed25519 -out other.key 2>/dev/null
