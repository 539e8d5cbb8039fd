#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds Zelmoro and starts it.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$top/scripts/setup.sh"
cmake -S "$top" -B "$top/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELMORO_TESTS=OFF >/dev/null
cmake --build "$top/build-release" --parallel
zelmoro="$top/build-release/bin/zelmoro"

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  # No screen: run a whole sample mailing offscreen, in a fresh home of its own, and show its result.
  echo "No display found: preparing a sample mailing with Zelmoro on Qt's offscreen platform."
  export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
  demo=$(mktemp -d "${TMPDIR:-/tmp}/zelmoro-demo.XXXXXX")
  export HOME="$demo" QT_QPA_PLATFORM=offscreen
  unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_DOCUMENTS_DIR
  # Scripted answers and a log of them: the print dialog of the reports after the sort gets OK, so
  # the reports ticked by default (the postage statement, the instructions, the qualification report,
  # the tags) are printed (to PDF files in Documents when no printer is installed); then the labels'
  # print dialog, the legal-paper message and the page setup get OK, so the shipping labels are
  # printed too; every later message gets the answer that changes nothing.
  printf 'OK\nOK\nOK\nOK\n' >"$HOME/answers.txt"
  export ZELMORO_PROMPT_SCRIPT="$HOME/answers.txt" ZELMORO_PROMPT_LOG="$HOME/messages.log"
  # The first start creates the settings files with their defaults.
  "$zelmoro" --check-start
  tables="$HOME/.local/share/Zelmoro/tables"
  setting() {  # setting <file> <line> <value>: line 0 is the file's first line
    awk -v n="$(($2 + 1))" -v v="$3" 'NR == n { $0 = v } { print }' "$tables/$1" >"$demo/setting.tmp"
    cat "$demo/setting.tmp" >"$tables/$1" && rm "$demo/setting.tmp"
  }
  setting mailer.dat 4 1            # entered at the SCF of the post office (Houston, TX 77001)
  setting mailer.dat 6 123456       # a demo Mailer ID
  setting mailtype.dat 1 0          # USPS Marketing Mail
  setting mailtype.dat 3 4          # parcels
  setting mailtype.dat 5 8.0000     # of 8 ounces
  setting mailtype.dat 8 0          # machinable
  setting prefs.dat 6 0             # write the sort columns back, list in container order
  setting statement.dat 80 t        # adding the columns the list does not have
  list="$HOME/Documents/sample-mailing.csv"
  mkdir -p "$HOME/Documents"
  cp "$top/build-release/share/zelmoro/sample-mailing.csv" "$list"
  status=0
  "$zelmoro" "$list" NOWARN || status=$?
  if [[ $status -eq 0 ]]; then
    echo "The written list begins:"
    head -n 4 "$list" | sed 's/^/  /'
    shopt -s nullglob
    printed=("$HOME"/Documents/*.pdf)
    if ((${#printed[@]})); then
      echo "Printed to PDF (no printer is installed):"
      printf '  %s\n' "${printed[@]}"
    fi
  fi
  manifest="$HOME/.local/share/Zelmoro/ssfFile.manifest"
  if [[ -f "$manifest" ]]; then
    echo "The mailing's manifest for USPS (not uploaded; the File menu's upload command sends it):"
    echo "  $manifest: $(wc -l <"$manifest") records (a header and one detail record per piece)"
  fi
  if [[ -s "$HOME/messages.log" ]]; then
    echo "Messages Zelmoro showed (kind, caption, text, answer):"
    sed 's/^/  /' "$HOME/messages.log"
  fi
  echo "Zelmoro ended with status $status. The sample mailing's home is $demo."
  exit $status
fi
exec "$zelmoro" "$@"
