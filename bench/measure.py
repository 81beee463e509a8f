"""measure.py <result file> <command>...: runs the command (its output goes
nowhere) and writes "<wall seconds> <peak RSS MB> <peak anonymous MB>" to the
result file. Programs the command leaves running (Wine services, a browser
it opened) cannot hold up the measurement this way.
Peak RSS is the kernel's figure for the process (it includes mapped files,
such as an executable's resources); the anonymous peak (heap and other
private memory) is sampled every 5 ms from /proc.
"""
import os
import subprocess
import sys
import time

start = time.monotonic()
process = subprocess.Popen(sys.argv[2:], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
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
with open(sys.argv[1], "w") as out:
    out.write("%.2f %.1f %.1f\n" % (wall, usage.ru_maxrss / 1024, peak_anon_kb / 1024))
sys.exit(code)
