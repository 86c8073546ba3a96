#!/usr/bin/env bash
# The install script and the Debian package name the same packages: what
# building and running need are Build-Depends (or, for what the program
# reads at run time, Depends), the test tools Build-Depends under
# <!nocheck>, and nothing stands in one and not the other. A packager and
# a developer then start from the same list.
SOURCE=$1
source "$(dirname "$0")/../harness/lib.bash"

# list NAME: the packages of the script's array NAME, one a line.
list() {
  sed -n "/^$1=(/,/^)/p" "$SOURCE/scripts/install-deps.sh" | sed '1d;$d; s/#.*//' | tr ' ' '\n' | sed '/^$/d'
}
# field NAME: the packages of the control file's field NAME, with " nocheck"
# after those under <!nocheck>.
field() {
  sed -n "/^$1:/,/^[A-Z]/p" "$SOURCE/debian/control" | sed "1s/^$1://" | grep '^ ' | tr ',' '\n' |
    sed 's/([^)]*)//; s/<!nocheck>/nocheck/; s/^ *//; s/ *$//' | sed '/^$/d; /\${/d'
}

# Not packages of the build: the compiler driver (build-essential is
# implied by every package build), the make fuzz tools and the formatter.
not_built=" build-essential clang libclang-rt-14-dev clang-format "
build=$(field Build-Depends)
depends=$(field Depends)
for p in $(list run); do
  [[ $not_built == *" $p "* ]] && continue
  [ "$p" = pkg-config ] && p=pkgconf
  grep -qx "$p" <<<"$build" || grep -qx "$p" <<<"$depends" || grep -qx "$p nocheck" <<<"$build" ||
    fail "$p is in the install script's run list but not in debian/control"
done
for p in $(list test); do
  [[ $not_built == *" $p "* ]] && continue
  grep -qE "^$p( nocheck)?$" <<<"$build" || fail "$p is a test tool of the install script but no Build-Depends"
done
everything=" $(list run | tr '\n' ' ') $(list test | tr '\n' ' ') pkgconf "
while read -r p _; do
  [ "$p" = debhelper-compat ] && continue
  [[ $everything == *" $p "* ]] || fail "$p is in debian/control's Build-Depends but not in the install script"
done <<<"$build"
echo "1 passed, 0 failed"
