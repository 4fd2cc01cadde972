#!/usr/bin/env bash
# Runs a window test program whose password, ID tokens and refresh tokens are markers,
# and fails when a marker turns up in anything the program wrote: its standard output
# and standard error, and every file below the folders it may write to (its temporary
# folders, a copy of the devserver's data folder, home and caches), searched as UTF-8
# and as UTF-16.
#
#   secrets_check.sh WORK_FOLDER PASSWORD_MARKER TOKEN_MARKER... -- PROGRAM [ARGUMENT...]
set -uo pipefail

work=$1
password=$2
shift 1
markers=()
while [[ $# -gt 0 && $1 != -- ]]; do
  markers+=("$1")
  shift
done
if [[ $# -lt 2 ]]; then
  echo "secrets check: no program after --" >&2
  exit 2
fi
shift
command=("$@")
program=$1

rm -rf "$work"
mkdir -p "$work/tmp" "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
export TMPDIR=$work/tmp HOME=$work/home XDG_RUNTIME_DIR=$work/runtime
export XDG_CACHE_HOME=$work/home/.cache XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export QT_QPA_PLATFORM=offscreen
# The program leaves its temporary folders, and the devserver's data copied into them.
export USER_EXPORT_TEST_KEEP_FILES=1

# Through a pipe, not into a file: the program limits the size of the files it writes
# while it tries a full disk.
"${command[@]}" 2>&1 | cat >"$work/output.txt"
status=${PIPESTATUS[0]}
if [[ $status -ne 0 ]]; then
  cat "$work/output.txt"
  echo "secrets check: $program failed ($status); its output is in $work/output.txt"
  exit 1
fi

utf16le() {
  local text=$1 out="" hex i
  for ((i = 0; i < ${#text}; i++)); do
    printf -v hex '%02x' "'${text:i:1}"
    out+="\\x$hex\\x00"
  done
  printf '%s' "$out"
}

# The backend's own account list holds the password by design; it is the one file that
# may. It also shows that the search finds a marker where there is one.
accounts=$(LC_ALL=C grep -rlaF --include=accounts.json -e "$password" "$work/tmp" | wc -l)
if [[ $accounts -eq 0 ]]; then
  echo "secrets check: the backend's account list with the password was not found below $work/tmp"
  exit 1
fi

found=0
for marker in "${markers[@]}"; do
  hits=$( (LC_ALL=C grep -rlaF --exclude=accounts.json -e "$marker" "$work"
           LC_ALL=C grep -rlaP --exclude=accounts.json -e "$(utf16le "$marker")" "$work") | sort -u)
  if [[ -n $hits ]]; then
    echo "secrets check: \"$marker\" found in:"
    echo "$hits"
    found=1
  fi
done
[[ $found -eq 0 ]] || exit 1

files=$(find "$work" -type f | wc -l)
echo "secrets check: no marker (${markers[*]}) in the output or in any of $files files below $work"
