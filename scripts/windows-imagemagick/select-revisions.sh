#!/bin/bash
# Takes, for every package of sources.txt, the newest source revision that
# Debian 13 and its security suite list and that can be downloaded, or, when
# none of them can, the newest of the machine's own release (Debian 12);
# downloads it to $SRC and records it in $REVISIONS as "package taken newest
# release". Debian's security suites list revisions whose source files may
# answer 404; those are passed over, and the newest revision listed in either
# release is recorded beside the one taken so that the gap is known.
set -euo pipefail
. "$(dirname "$0")/common.sh"

log() { echo "== [revisions] $*" >&2; }

mkdir -p "$SRC"
exec 8>"$SRC/.lock"
flock 8

# Debian 13 first, for every package; the machine's own release (Debian 12)
# only for a package none of whose Debian 13 revisions can be downloaded.
FIRST_RELEASE=trixie
OWN_RELEASE=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")

# A private apt state per suite, with a deb-src copy of the machine's own
# entry for that suite (in either file format): the system's apt setup is
# left alone. Debian 13's entries are the machine's with the suite renamed
# (bookworm-security -> trixie-security...). One state a suite, because a
# point release lists a security fix in the main suite too, while only the
# security archive holds its files, and apt asks only the first entry.
SUITE_KINDS=(-security "" -updates)
write_entries() {
  local from=$1 to=$2 parts=$3 f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ ! -f "$f" ] || awk -v from="$from" -v to="$to" '
      BEGIN { RS = ""; ORS = "\n\n" }
      {
        keep = 0; out = ""
        n = split($0, lines, "\n")
        for (i = 1; i <= n; i++) {
          line = lines[i]
          if (line ~ /^Types:/) line = "Types: deb-src"
          if (line ~ /^Suites:/) {
            m = split(substr(line, 8), suites, " ")
            for (j = 1; j <= m; j++) if (suites[j] == from) keep = 1
            line = "Suites: " to
          }
          out = out line "\n"
        }
        if (keep) print out
      }' "$f"
  done > "$parts/velmora-src.sources"
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ ! -f "$f" ] || awk -v from="$from" -v to="$to" '
      $1 == "deb" {
        for (i = 2; i <= NF && $i ~ /^\[/; i++) {}
        if ($(i + 1) != from) next
        $1 = "deb-src"; $(i + 1) = to; print
      }' "$f"
  done > "$parts/velmora-src.list"
}

# Without a network the last selection stands, if all its sources are here.
have_source() { [ -f "$SRC/${1}_${2#*:}.dsc" ]; }
keep_last_selection() {
  if [ -f "$REVISIONS" ]; then
    local ok=1 pkg ver
    while read -r pkg ver _; do have_source "$pkg" "$ver" || ok=0; done < "$REVISIONS"
    if [ $ok = 1 ]; then
      log "warning: apt-get update failed; keeping the revisions of $REVISIONS"
      exit 0
    fi
  fi
  echo "error: apt-get update failed and no complete earlier selection is here" >&2
  exit 1
}

# STATE_OPTS[suite]: the apt options of that suite's state, made and
# updated; SUITES[release]: the release's suites that the machine has.
declare -A STATE_OPTS SUITES
for release in "$FIRST_RELEASE" "$OWN_RELEASE"; do
  [ -z "${SUITES[$release]:-}" ] || continue
  SUITES[$release]=
  for kind in "${SUITE_KINDS[@]}"; do
    suite=$release$kind
    APT=$CACHE_ROOT/apt/$suite
    mkdir -p "$APT/parts" "$APT/lists/partial" "$APT/cache/archives/partial"
    write_entries "$OWN_RELEASE$kind" "$suite" "$APT/parts"
    [ -s "$APT/parts/velmora-src.sources" ] || [ -s "$APT/parts/velmora-src.list" ] || continue
    opts=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$APT/parts"
      -o Dir::State::Lists="$APT/lists" -o Dir::Cache="$APT/cache")
    # _apt cannot write into a private folder of root's.
    [ "$(id -u)" != 0 ] || opts+=(-o APT::Sandbox::User=root)
    apt-get -q "${opts[@]}" update >&2 || keep_last_selection
    STATE_OPTS[$suite]="${opts[*]}"
    SUITES[$release]+=" $suite"
  done
done

# The revisions that one suite lists for a source package.
suite_revisions() {
  local -a opts
  read -r -a opts <<< "${STATE_OPTS[$1]}"
  apt-cache "${opts[@]}" showsrc "$2" 2>/dev/null |
    awk -v p="$2" '/^Package:/ { ours = ($2 == p) } ours && /^Version:/ { print $2 }'
}

# The revisions that a release's suites list for a source package, newest
# first, each once.
listed_revisions() {
  local release=$1 pkg=$2 suite ver sorted=() i
  while read -r ver; do
    i=0
    while [ $i -lt ${#sorted[@]} ] && dpkg --compare-versions "${sorted[i]}" gt "$ver"; do
      i=$((i + 1))
    done
    [ $i -lt ${#sorted[@]} ] && [ "${sorted[i]}" = "$ver" ] && continue
    sorted=("${sorted[@]:0:i}" "$ver" "${sorted[@]:i}")
  done < <(for suite in ${SUITES[$release]}; do suite_revisions "$suite" "$pkg"; done)
  printf '%s\n' "${sorted[@]}"
}

# Downloads one revision from whichever of the release's suites lists it and
# serves its files; true when its source is here.
fetch_source() {
  local release=$1 pkg=$2 ver=$3 suite
  local -a opts
  have_source "$pkg" "$ver" && return 0
  for suite in ${SUITES[$release]}; do
    suite_revisions "$suite" "$pkg" | grep -qxF "$ver" || continue
    read -r -a opts <<< "${STATE_OPTS[$suite]}"
    (cd "$SRC" && apt-get -q "${opts[@]}" source --download-only "$pkg=$ver" >/dev/null 2>&1) && return 0
  done
  return 1
}

selection=$(mktemp "$REVISIONS.XXXXXX")
trap 'rm -f "$selection"' EXIT
failed=()
while read -r pkg; do
  newest= taken= from=
  for release in "$FIRST_RELEASE" "$OWN_RELEASE"; do
    while read -r ver; do
      [ -n "$ver" ] || continue
      if [ -z "$newest" ] || dpkg --compare-versions "$ver" gt "$newest"; then newest=$ver; fi
      [ -z "$taken" ] || continue
      if fetch_source "$release" "$pkg" "$ver"; then
        taken=$ver from=$release
      else
        log "$pkg $ver ($release) is listed but its source cannot be downloaded"
      fi
    done < <(listed_revisions "$release" "$pkg")
    # The own release is asked only when the first gave nothing, but its
    # newest listed revision still counts for what the taken one lacks.
  done
  if [ -z "$taken" ]; then
    if [ -z "$newest" ]; then
      echo "error: no apt entry lists the source package $pkg" >&2
    else
      echo "error: no listed revision of $pkg can be downloaded (newest: $newest)" >&2
    fi
    failed+=("$pkg")
    continue
  fi
  log "$pkg $taken ($from)"
  echo "$pkg $taken $newest $from" >> "$selection"
done < <(source_packages)
if [ ${#failed[@]} -gt 0 ]; then
  echo "error: no source to build from for ${failed[*]}" >&2
  exit 1
fi
chmod 644 "$selection"
mv "$selection" "$REVISIONS"
trap - EXIT
