"""measure.py <command>...: runs the command and prints
"<wall seconds> <peak RSS MB> <peak anonymous MB>" on stderr's last line.
Peak RSS is the kernel's figure for the process (it includes mapped files,
such as an executable's resources); the anonymous peak (heap and other
private memory) is sampled every 5 ms from /proc.
"""
import os
import subprocess
import sys
import time

start = time.monotonic()
process = subprocess.Popen(sys.argv[1:])
peak_anon_kb = 0
while True:
    pid, status, usage = os.wait4(process.pid, os.WNOHANG)
    if pid:
        break
    try:
        with open("/proc/%d/status" % process.pid) as f:
            for line in f:
                if line.startswith("RssAnon:"):
                    peak_anon_kb = max(peak_anon_kb, int(line.split()[1]))
    except OSError:
        pass
    time.sleep(0.005)
wall = time.monotonic() - start
code = os.waitstatus_to_exitcode(status)
print("%.2f %.1f %.1f" % (wall, usage.ru_maxrss / 1024, peak_anon_kb / 1024), file=sys.stderr)
sys.exit(code)
