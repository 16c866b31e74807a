#!/bin/sh
# Makes the TLS fixtures of the cloud tests in DIR: a test CA (ca.pem), a
# server certificate it signed for 127.0.0.1 and localhost (server.pem,
# server.key), one it signed for another name (wrongname.pem/.key), and a
# second CA nobody trusts (rogue-ca.pem).
set -eu
dir=$1
cd "$dir"
ec="-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
openssl req -x509 $ec -keyout ca.key -out ca.pem -days 2 -subj "/CN=Cloud Test CA" 2>/dev/null
openssl req -x509 $ec -keyout rogue-ca.key -out rogue-ca.pem -days 2 -subj "/CN=Rogue CA" 2>/dev/null
sign() { # name subjectAltName
  openssl req $ec -keyout "$1.key" -out "$1.csr" -subj "/CN=$1" 2>/dev/null
  printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' "$2" > "$1.ext"
  openssl x509 -req -in "$1.csr" -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 \
    -extfile "$1.ext" -out "$1.pem" 2>/dev/null
}
sign server "IP:127.0.0.1,DNS:localhost"
sign wrongname "DNS:elsewhere.invalid"
