#!/usr/bin/env bash
# The program updates itself from resource version 1 to 2 against the download server on loopback,
# then restarts into the new scripts and table; and, killed at random points of its download and
# install, it starts again every time on version 1 or version 2, whole.
#   hot-update.sh BIN_DIR SOURCE_DIR [KILLS]
set -uo pipefail
bin="$1"
src="$2"
kills="${3:-50}"
source "$(dirname "${BASH_SOURCE[0]}")/peers.sh"
peers_begin
fail() { echo "hot update: $*"; exit 1; }

# Version 2: a changed table (ConfigGlobal) and a changed script (Main logs its version), packed as the
# build packs them, with a large enough art file that the download takes a while.
mkdir -p "$work/tables" "$work/changes" "$work/server"
cp "$src/content/tables/"*.txtpb "$work/tables/"
sed -i 's/Value: "1200" Des: "boss scale/Value: "1300" Des: "boss scale/' "$work/tables/ConfigGlobal.txtpb"
"$bin/quor_config_build" "$work/tables" "$work/tables/out" >/dev/null || fail "cannot build the table"
mkdir -p "$work/changes/Configs"
cp "$work/tables/out/ConfigGlobal.bin" "$work/changes/Configs/"
cp -r "$src/content/lua" "$work/lua"
sed -i '/^return Main/i Log.Info("Main", "scripts of resource version 2")' "$work/lua/Main.lua"
"$bin/quor_pack" "$work/changes" "$src/content/shaders" --lua="$work/lua" >/dev/null || fail "cannot pack the scripts"
rm -rf "$work/changes/android/model"
head -c 2000000 /dev/urandom >"$work/changes/noise.bin"
# Many small files, so the install itself takes long enough for kills to land in it.
mkdir -p "$work/changes/many"
for i in $(seq 600); do printf 'file %s of version 2\n' "$i" >"$work/changes/many/$i.txt"; done
"$bin/quor_make_update" --files "$work/changes" --out "$work/server" --app 1.0.0 --res 2 --from 1 >/dev/null ||
    fail "cannot make the update"

node "$src/tests/peers/download_server.js" --root "$work/server" >"$work/server.out" 2>&1 &
peers_track $!
port=$(peers_wait_port "$work/server.out" '^listening \([0-9]*\)$' 100) || fail "the download server did not start"
fault() { curl -s "http://127.0.0.1:$port/__fault?$1" >/dev/null; }

# The packaged folder at version 1, asking this server.
cp -r "$bin/data" "$work/packaged"
printf '{"channel":"test","cdnUrl":"http://127.0.0.1:%s"}' "$port" >"$work/packaged/Channel.ver"
run() {  # data folder, frames
    timeout 60 "$bin/quor_client" --headless --packaged "$work/packaged" --data "$1" --frames "$2"
}

# Whole: Version/ absent (version 1), or every file of the package there with its bytes and
# "Update.ver" naming version 2; no half-built folder left once a start has run.
(cd "$work/changes" && find . -type f -exec sha256sum {} + | sort -k2) >"$work/v2.sums"
check_whole() {  # data folder, label
    local installed="$1/Version"
    [ -e "$1/Version.new" ] || [ -e "$1/Version.old" ] || [ -e "$1/Version.staging" ] &&
        fail "$2: a half-finished install is left after a start"
    if [ ! -d "$installed" ]; then
        return 0
    fi
    if [ ! -f "$installed/Update.ver" ]; then
        [ -z "$(find "$installed" -type f)" ] || fail "$2: installed files without Update.ver"
        return 0
    fi
    [ "$(cat "$installed/Update.ver")" = "1.0.0,2" ] || fail "$2: Update.ver is '$(cat "$installed/Update.ver")'"
    (cd "$installed" && sha256sum --quiet -c "$work/v2.sums") >/dev/null 2>&1 || fail "$2: the installed files are not version 2's"
}

# 1. Update, then restart into version 2.
run "$work/data" 600 >"$work/first.log" 2>&1
grep -q "Version OnUpdateSuccess" "$work/first.log" || { tail -30 "$work/first.log"; fail "the first start did not update"; }
check_whole "$work/data" "after the update"
[ -d "$work/data/Version" ] || fail "nothing installed"
run "$work/data" 200 >"$work/second.log" 2>&1
grep -q "scripts of resource version 2" "$work/second.log" || { tail -30 "$work/second.log"; fail "the restart does not run the new scripts"; }
grep -q "Version remoteResVersion:2,resVersion:2" "$work/second.log" || fail "the restart is not at version 2"
grep -q "fileTotalLength" "$work/second.log" && fail "the restart downloaded again"
echo "updated to version 2 and restarted into it"

# 2. Killed at random points of the download and install. The body is slowed so that the download
# takes a while; one whole slowed start measures how long the download and install take, and the kills
# land anywhere within that time.
fault "mode=slow&match=.zip&after=8000000"
start=$(date +%s.%N)
"$bin/quor_client" --headless --packaged "$work/packaged" --data "$work/timed" --frames 100000 >"$work/timed.log" 2>&1 &
pid=$!
for _ in $(seq 600); do
    grep -q "Version OnUpdateSuccess" "$work/timed.log" && break
    sleep 0.02
done
span=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.3f", b - a }')
kill -9 "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
grep -q "Version OnUpdateSuccess" "$work/timed.log" || fail "the slowed update did not finish"
before=0 downloading=0 installing=0 installed=0
for i in $(seq "$kills"); do
    data="$work/kill$i"
    "$bin/quor_client" --headless --packaged "$work/packaged" --data "$data" --frames 100000 >"$work/kill.log" 2>&1 &
    pid=$!
    sleep "$(awk -v s="$RANDOM" -v span="$span" 'BEGIN { srand(s); printf "%.3f", rand() * span * 1.1 }')"
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    # Where the kill landed, for the summary.
    if [ -e "$data/Version.new" ] || [ -e "$data/Version.old" ] || [ -e "$data/Version.staging" ]; then
        installing=$((installing + 1))
    elif [ -f "$data/Version/Update.ver" ]; then
        installed=$((installed + 1))
    elif [ -d "$data/Update" ]; then
        downloading=$((downloading + 1))
    else
        before=$((before + 1))
    fi
    # The next start finishes or undoes what was interrupted, before anything else.
    run "$data" 3 >"$work/restart.log" 2>&1
    check_whole "$data" "kill $i"
    rm -rf "$data"
done
echo "update took ${span}s; killed $kills times ($before before the download, $downloading downloading, $installing installing," \
    "$installed installed): each start found version 1 or 2, whole"
