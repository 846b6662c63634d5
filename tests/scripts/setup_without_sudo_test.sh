#!/usr/bin/env bash
# The set-up's package check as an unprivileged user without sudo, two packages missing: it must
# print the one command to run as root with exactly those packages, then ask to rerun as the user.
# Usage: setup_without_sudo_test.sh REPOSITORY_ROOT
set -euo pipefail
root="$1"

# A PATH with only what the check calls, so that no sudo is found, and a copy of the set-up that
# the user can read wherever the checkout lies (root's home is closed to others).
tools="$(mktemp -d)"
trap 'rm -rf "$tools"' EXIT
for tool in dpkg-query grep id; do ln -s "$(command -v "$tool")" "$tools/$tool"; done
mkdir "$tools/scripts"
cp "$root/scripts/common.sh" "$tools/scripts/common.sh"
chmod -R a+rX "$tools"

as_user=()
[ "$(id -u)" -eq 0 ] && as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
check='source "$1/scripts/common.sh"; PATH="$2"; PACKAGES=(coreutils icosphere-fake-one icosphere-fake-two); install_packages'
set +e
out="$("${as_user[@]}" /bin/bash -c "$check" scripts/test "$tools" "$tools" 2>&1)"
status=$?
set -e
user="$("${as_user[@]}" id -un)"

expected="Missing Debian packages: icosphere-fake-one icosphere-fake-two
There is no sudo here: install them once as root with
  su -c 'apt-get update && apt-get install -y --no-install-recommends icosphere-fake-one icosphere-fake-two'
then run scripts/test again as $user."
if [ "$status" -ne 1 ] || [ "$out" != "$expected" ]; then
    echo "exit status $status (expected 1); printed:"
    echo "$out"
    echo "expected:"
    echo "$expected"
    exit 1
fi
[ "$user" != root ] || { echo "ran as root"; exit 1; }
echo "ok: $user was told: $out"
