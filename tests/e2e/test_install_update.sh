#!/usr/bin/env bash
# An update run ("/D=") needs no input: it installs over the previous folder,
# starts the client and ends by itself with exit code 0.
. "$(dirname "$0")/lib.sh"
exe=$(realpath "${1:?path of LumoraSetup.exe}")
e2e_init
. "$(dirname "$0")/install_helpers.sh"
inst_register_browser
previous='C:\Apps\Lumora'
inst_set_install_dir "$previous"
target=$(e2e_drive_c)/Apps/Lumora

# A statistics server on the build's loopback address that answers slowly: the
# update must not end before the report has its answer.
stats_log=$(dirname "$LUMORA_WINEPREFIX")/stats.log
python3 - "$stats_log" <<'PY' &
import http.server, sys, time
log = sys.argv[1]
class Slow(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        time.sleep(3.0)
        self.send_response(200)
        self.send_header("Content-Length", "2")
        self.end_headers()
        self.wfile.write(b"{}")
        self.wfile.flush()
        with open(log, "a") as f:
            f.write("answered " + self.path + "\n")
    def log_message(self, *args):
        pass
try:
    http.server.HTTPServer(("127.0.0.1", 80), Slow).serve_forever()
except OSError as error:
    with open(log, "a") as f:
        f.write("no server: %s\n" % error)
PY
stats_pid=$!
trap 'kill $stats_pid 2>/dev/null; e2e_cleanup' EXIT
sleep 0.5

e2e_start_app "$exe" "/D=$previous"
id=$(e2e_find_window "安装程序" 90) || { e2e_fail "window appeared"; e2e_finish; }
sleep 0.3
inst_shot "$id" install_update-running
rc=$(e2e_wait_exit 240) || { e2e_fail "the update ended by itself"; e2e_finish; }
e2e_check "exit code 0 (was $rc)" test "$rc" = 0
if grep -q '^no server' "$stats_log" 2>/dev/null; then
  echo "note: port 80 busy, report wait not checked ($(cat "$stats_log"))"
else
  e2e_check "the report had its answer before the update ended" grep -q '^answered /v1/frag/install' "$stats_log"
fi
e2e_check "files of both archives are in the previous folder" inst_payload_installed "$target"
e2e_wait_for 20 sh -c "find '$(e2e_drive_c)/users' -name lumora-recorder.log | grep -q ." || true
log=$(inst_recorder_log)
e2e_check "the client was started" sh -c "printf '%s' \"\$0\" | grep -qi 'Apps.Lumora.bin.Lumora.exe'" "$log"
e2e_finish
