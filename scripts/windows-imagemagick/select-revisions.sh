#!/bin/bash
# Takes, for every package of sources.txt, the newest source revision that
# the machine's apt entries list and that can be downloaded, downloads it to
# $SRC and records it in $REVISIONS. Debian's security suite lists revisions
# whose source files may answer 404; those are passed over, and the newest
# listed revision is recorded beside the one taken so that the gap is known.
set -euo pipefail
. "$(dirname "$0")/common.sh"

log() { echo "== [revisions] $*" >&2; }

mkdir -p "$SRC"
exec 8>"$SRC/.lock"
flock 8

# A private apt state with deb-src copies of the machine's own entries (in
# either file format): the system's apt setup is left alone.
APT=$CACHE_ROOT/apt
mkdir -p "$APT/parts" "$APT/lists/partial" "$APT/cache/archives/partial"
for f in /etc/apt/sources.list.d/*.sources; do
  [ ! -f "$f" ] || sed 's/^Types:.*/Types: deb-src/' "$f"
done > "$APT/parts/velmora-src.sources"
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ ! -f "$f" ] || sed -n 's/^deb[[:space:]]/deb-src /p' "$f"
done > "$APT/parts/velmora-src.list"
OPTS=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$APT/parts"
  -o Dir::State::Lists="$APT/lists" -o Dir::Cache="$APT/cache")
# _apt cannot write into a private folder of root's.
[ "$(id -u)" != 0 ] || OPTS+=(-o APT::Sandbox::User=root)

have_source() { [ -f "$SRC/${1}_${2#*:}.dsc" ]; }

# Without a network the last selection stands, if all its sources are here.
if ! apt-get -q "${OPTS[@]}" update >&2; then
  if [ -f "$REVISIONS" ]; then
    ok=1
    while read -r pkg ver _; do have_source "$pkg" "$ver" || ok=0; done < "$REVISIONS"
    if [ $ok = 1 ]; then
      log "warning: apt-get update failed; keeping the revisions of $REVISIONS"
      exit 0
    fi
  fi
  echo "error: apt-get update failed and no complete earlier selection is here" >&2
  exit 1
fi

# The revisions apt lists for a source package, newest first.
listed_revisions() {
  local ver sorted=() i
  while read -r ver; do
    i=0
    while [ $i -lt ${#sorted[@]} ] && dpkg --compare-versions "${sorted[i]}" gt "$ver"; do
      i=$((i + 1))
    done
    [ $i -lt ${#sorted[@]} ] && [ "${sorted[i]}" = "$ver" ] && continue
    sorted=("${sorted[@]:0:i}" "$ver" "${sorted[@]:i}")
  done < <(apt-cache "${OPTS[@]}" showsrc "$1" 2>/dev/null |
    awk -v p="$1" '/^Package:/ { ours = ($2 == p) } ours && /^Version:/ { print $2 }')
  printf '%s\n' "${sorted[@]}"
}

selection=$(mktemp "$REVISIONS.XXXXXX")
trap 'rm -f "$selection"' EXIT
failed=()
while read -r pkg; do
  newest= taken=
  while read -r ver; do
    [ -n "$ver" ] || continue
    [ -n "$newest" ] || newest=$ver
    if have_source "$pkg" "$ver" ||
      (cd "$SRC" && apt-get -q "${OPTS[@]}" source --download-only "$pkg=$ver" >/dev/null 2>&1); then
      taken=$ver
      break
    fi
    log "$pkg $ver is listed but its source cannot be downloaded"
  done < <(listed_revisions "$pkg")
  if [ -z "$taken" ]; then
    if [ -z "$newest" ]; then
      echo "error: no apt entry lists the source package $pkg" >&2
    else
      echo "error: no listed revision of $pkg can be downloaded (newest: $newest)" >&2
    fi
    failed+=("$pkg")
    continue
  fi
  log "$pkg $taken"
  echo "$pkg $taken $newest" >> "$selection"
done < <(source_packages)
if [ ${#failed[@]} -gt 0 ]; then
  echo "error: no source to build from for ${failed[*]}" >&2
  exit 1
fi
chmod 644 "$selection"
mv "$selection" "$REVISIONS"
trap - EXIT
