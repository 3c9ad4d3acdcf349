# Debian packages the build needs; installs only those that are missing.
QX_PACKAGES=(g++-multilib cmake ninja-build googletest binutils binutils-powerpc-linux-gnu qemu-user bison locales clang libclang-rt-14-dev)

qx_install_missing() {
  local missing=() pkg
  for pkg in "${QX_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
