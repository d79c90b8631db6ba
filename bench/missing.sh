# Installs the Debian packages a benchmark script found missing (named as arguments), as root or
# through sudo; nothing when none is named. Sourced by paps.sh and floor.sh.
install_missing() {
  [ $# -gt 0 ] || return 0
  echo "Installing: $*"
  local -a as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  "${as_root[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "$@"
}
