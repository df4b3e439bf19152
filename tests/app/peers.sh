# shellcheck shell=bash disable=SC2034
# What the end-to-end scripts of tests/app share: a work folder, the processes they start, the test
# peers' start-up and the dumping of logs when a check fails. Source it from a script in this folder:
#   source "$(dirname "${BASH_SOURCE[0]}")/peers.sh"
# then call peers_begin before anything else. The functions:
#   peers_begin                      makes $work (a temporary folder) and sets the exit trap: every
#                                    process given to peers_track is killed, file descriptor 9 (the
#                                    lobby's command pipe) closed, the children waited for, $work removed
#   peers_track PID...               adds processes to be killed at exit (start them with `&`, then
#                                    `peers_track $!`)
#   peers_stop PID                   kills a tracked process now, waits for it and drops it from the list
#   peers_wait_port FILE REGEX TRIES prints the first match of REGEX's group \1 in FILE (a sed pattern
#                                    over whole lines), polling every 0.05 s up to TRIES times; fails
#                                    (status 1, nothing printed) when it never shows
#   peers_need_npm PEERS_DIR         fails with a message when the peers' npm packages are missing
#   peers_start_lobby PEERS_DIR BATTLE_SERVER
#                                    the lobby server peer in play mode on a free port, fed by fd 9
#                                    (echo '{"cmd":...}' >&9), its output in $work/lobby.out; sets
#                                    $lobby_port, fails when it does not start
#   peers_start_battle_server BATTLE_SERVER ARGS...
#                                    the battle test server on a free port (its ARGS after --port 0),
#                                    output in $work/server.out and $work/server.err; sets
#                                    $battle_port and $battle_pid, fails when it does not start
#   peers_show TITLE FILE LINES      prints "--- TITLE:" and the last LINES non-blank lines of FILE

peers_pids=()

peers_cleanup() {
    local pid
    for pid in "${peers_pids[@]}"; do kill "$pid" 2>/dev/null; done
    exec 9>&- 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}

peers_begin() {
    work=$(mktemp -d)
    trap peers_cleanup EXIT
}

peers_track() { peers_pids+=("$@"); }

peers_stop() {
    local pid kept=()
    kill "$1" 2>/dev/null
    wait "$1" 2>/dev/null
    for pid in "${peers_pids[@]}"; do [ "$pid" = "$1" ] || kept+=("$pid"); done
    peers_pids=("${kept[@]}")
}

peers_wait_port() {
    local file="$1" regex="$2" tries="$3" found
    for _ in $(seq "$tries"); do
        found=$(sed -n "s/$regex/\1/p" "$file" 2>/dev/null | head -n 1)
        if [ -n "$found" ]; then
            echo "$found"
            return 0
        fi
        sleep 0.05
    done
    return 1
}

peers_need_npm() {
    [ -d "$1/node_modules/pomelo-protocol" ] && return 0
    echo "the test peers' npm packages are missing (scripts/setup installs them)"
    return 1
}

peers_start_lobby() {
    local peers="$1" battle_server="$2"
    mkfifo "$work/lobby.in"
    node "$peers/lobby_server_peer.js" 127.0.0.1 --play "$battle_server" 0 <"$work/lobby.in" >"$work/lobby.out" 2>&1 &
    peers_track $!
    exec 9>"$work/lobby.in"
    lobby_port=$(peers_wait_port "$work/lobby.out" '.*"ev":"listening","port":\([0-9]*\).*' 200)
}

peers_start_battle_server() {
    local server="$1"
    shift
    "$server" --port 0 "$@" >"$work/server.out" 2>"$work/server.err" &
    battle_pid=$!
    peers_track "$battle_pid"
    battle_port=$(peers_wait_port "$work/server.out" '^PORT \([0-9]*\)$' 100)
}

peers_show() {
    echo "--- $1:"
    grep -v "^\s*$" "$2" 2>/dev/null | tail -n "$3"
}
