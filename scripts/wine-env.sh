# Sourced by the test scripts: a private Wine prefix inside the Windows build
# tree, quiet, without the Mono/Gecko installers. Safe to source again. When
# the prefix cannot be made it says which command failed and stops the
# script that sourced it (an interactive shell only gets status 1), so a
# broken Wine never shows up later as an unrelated test failure.
export WINEPREFIX="${WINEPREFIX:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/windows/wineprefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

krv_wine_env_fail() {
  echo "wine-env.sh: $1" >&2
  echo "wine-env.sh: the Wine prefix $WINEPREFIX could not be made; fix Wine, remove the prefix and try again" >&2
  if [[ $- == *i* ]]; then return 1; fi
  exit 1
}

krv_wine_env_prepare() {
  local log
  command -v wine >/dev/null && command -v wineboot >/dev/null && command -v wineserver >/dev/null ||
    { krv_wine_env_fail "wine, wineboot or wineserver not found (bash scripts/setup.sh installs them)"; return 1; }
  [ -f "$WINEPREFIX/system.reg" ] && return 0
  mkdir -p "$WINEPREFIX" || { krv_wine_env_fail "'mkdir -p $WINEPREFIX' failed"; return 1; }
  log=$(wineboot -i 2>&1) ||
    { krv_wine_env_fail "'wineboot -i' failed with status $?: $(tail -n 5 <<<"$log")"; return 1; }
  wineserver -w || { krv_wine_env_fail "'wineserver -w' failed with status $?"; return 1; }
  [ -f "$WINEPREFIX/system.reg" ] ||
    { krv_wine_env_fail "'wineboot -i' succeeded but left no $WINEPREFIX/system.reg: $(tail -n 5 <<<"$log")"; return 1; }
}

krv_wine_env_prepare
