#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""velkorctl against eight recorder-sim adb devices: how the time of a run
grows with the number of recorders, and what one recorder costs against the
same work done by hand with adb and a socket. Prints medians and ratios,
and where the processor time of each run goes: velkorctl (with the adb
program it runs to list), the adb server and the recorder-sims share the
machine's cores, so what they spend on each recorder bounds the ratio.

Usage: fleet_bench.py BUILD_DIR [ROUNDS]
"""
import glob
import json
import os
import resource
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

ADB = "/usr/bin/adb"
PASSWORD = "123456"
RECORDERS = 8


def adb(*args, check=True):
    done = subprocess.run([ADB, *args], capture_output=True, text=True, timeout=30)
    if check and done.returncode != 0:
        raise RuntimeError(f"adb {' '.join(args)}: {done.stderr.strip()}")
    return done.stdout


def start_recorders(sim, folder):
    processes = []
    for i in range(RECORDERS):
        state = os.path.join(folder, f"rec{i}.json")
        with open(state, "w") as f:
            json.dump({"password": PASSWORD, "id_code": f"ZFY-BENCH-{i}",
                       "record": {"serial": f"B00000{i}", "user_no": "1", "user_name": "n",
                                  "unit_no": "2", "unit_name": "u"}}, f)
        p = subprocess.Popen([sim, "--port", "0", "--adb-port", str(5555 + 2 * i), "--state", state],
                             stdout=subprocess.PIPE, text=True)
        while "listening" not in p.stdout.readline():
            pass
        processes.append(p)
    serials = [f"emulator-{5554 + 2 * i}" for i in range(RECORDERS)]
    for serial in serials:
        adb("-s", serial, "wait-for-device")
    return processes, serials


def cpu_seconds(pids):
    """The processor time of every thread of the processes, from schedstat (ns)."""
    total = 0
    for pid in pids:
        for stat in glob.glob(f"/proc/{pid}/task/*/schedstat"):
            try:
                with open(stat) as f:
                    total += int(f.read().split()[0])
            except (OSError, ValueError, IndexError):
                pass  # a thread that ended meanwhile
    return total / 1e9


def adb_server_pids():
    """The adb server on this run's port (another may serve another port)."""
    port = os.environ["ANDROID_ADB_SERVER_PORT"]
    done = subprocess.run(["pgrep", "-f", f"tcp:{port} fork-server"], capture_output=True, text=True)
    return [int(pid) for pid in done.stdout.split()]


def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def timed(command, env, costs=None):
    """The run's wall time; costs, when given, gets its processor time by party."""
    if costs is not None:
        server, sims = adb_server_pids(), costs["sim_pids"]
        before = (children_cpu(), cpu_seconds(server), cpu_seconds(sims))
    start = time.perf_counter()
    done = subprocess.run(command, capture_output=True, text=True, env=env, timeout=120)
    elapsed = time.perf_counter() - start
    if done.returncode != 0:
        raise RuntimeError(f"{' '.join(command)}: exit {done.returncode}: {done.stdout}{done.stderr}")
    if costs is not None:
        after = (children_cpu(), cpu_seconds(server), cpu_seconds(sims))
        for name, b, a in zip(("velkorctl", "server", "sims"), before, after):
            costs.setdefault(name, []).append(a - b)
    return elapsed


def request(method, data=None, seq=1):
    body = {"method": method, "request": True, "seq": seq}
    if data is not None:
        body["data"] = data
    return (json.dumps(body, separators=(",", ":"), sort_keys=True) + "\n").encode()


def reply(sock):
    data = sock.recv(1024)
    return json.loads(data[2:].decode())


def by_hand(serial):
    """What info does for one recorder, done with adb and a socket."""
    start = time.perf_counter()
    adb("-s", serial, "shell", "adbenable")
    port = int(adb("-s", serial, "forward", "tcp:0", "tcp:9000").strip())
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=5) as sock:
            pw = {"password": PASSWORD}
            for method, data in (("Init_Device", {"IDCode": PASSWORD}), ("GetIDCode", None),
                                 ("GetZFYInfo", pw), ("ReadDeviceResolution", pw),
                                 ("ReadDeviceBatteryDumpEnergy", pw)):
                sock.sendall(request(method, data))
                if reply(sock).get("errCode") != 200:
                    raise RuntimeError(f"{method} refused")
    finally:
        adb("-s", serial, "forward", "--remove", f"tcp:{port}")
    return time.perf_counter() - start


def roster(folder, serials):
    path = os.path.join(folder, f"roster{len(serials)}.csv")
    with open(path, "w", encoding="utf-8") as f:
        f.write("serial,user_no,user_name,unit_no,unit_name\n")
        for i, serial in enumerate(serials):
            f.write(f"{serial},00010{i},警员{i},31000000000{i},城东分局\n")
    return path


def main():
    build = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    velkorctl = os.path.join(build, "bin", "velkorctl")
    sim = os.path.join(build, "bin", "recorder-sim")
    folder = tempfile.mkdtemp(prefix="velkorctl-bench-")
    env = dict(os.environ, ANDROID_ADB_SERVER_PORT=os.environ.get("ANDROID_ADB_SERVER_PORT", "16437"),
               VELKOR_PASSWORD=PASSWORD)
    os.environ["ANDROID_ADB_SERVER_PORT"] = env["ANDROID_ADB_SERVER_PORT"]
    processes = []
    try:
        processes, serials = start_recorders(sim, folder)
        base = [velkorctl, "--adb", ADB, "--audit", os.path.join(folder, "audit.db")]
        # The roster names each recorder by the serial its record holds.
        record_serials = [f"B00000{i}" for i in range(RECORDERS)]
        roster8, roster1 = roster(folder, record_serials), roster(folder, record_serials[:1])
        samples = {key: [] for key in ("info8", "info1", "assign8", "assign1", "hand1")}
        sim_pids = [p.pid for p in processes]
        costs = {key: {"sim_pids": sim_pids} for key in ("info8", "info1", "assign8", "assign1")}
        timed(base + ["info", "--all"], env)  # the first run meets a cold adb server
        for _ in range(rounds):
            samples["info8"].append(timed(base + ["info", "--all"], env, costs["info8"]))
            samples["info1"].append(timed(base + ["info", "-s", serials[0]], env, costs["info1"]))
            samples["assign8"].append(timed(base + ["assign", "--roster", roster8], env, costs["assign8"]))
            samples["assign1"].append(
                timed(base + ["assign", "--roster", roster1, "-s", serials[0]], env, costs["assign1"]))
            samples["hand1"].append(by_hand(serials[0]))
        m = {key: statistics.median(values) for key, values in samples.items()}
        print(f"velkorctl against {RECORDERS} recorder-sim adb devices, median of {rounds} runs")
        print(f"  info --all, 8 recorders        {m['info8'] * 1000:8.1f} ms")
        print(f"  info, 1 recorder               {m['info1'] * 1000:8.1f} ms")
        print(f"  assign --roster, 8 recorders   {m['assign8'] * 1000:8.1f} ms")
        print(f"  assign --roster, 1 recorder    {m['assign1'] * 1000:8.1f} ms")
        print(f"  by hand (adb + socket), 1      {m['hand1'] * 1000:8.1f} ms")
        print(f"ratio info 8/1:                 {m['info8'] / m['info1']:.2f}  (goal <= 1.5)")
        print(f"ratio assign 8/1:               {m['assign8'] / m['assign1']:.2f}  (goal <= 1.5)")
        print(f"ratio info 1 / by hand:         {m['info1'] / m['hand1']:.2f}  (goal <= 1.3)")
        print(f"processor time of a run (median ms; {os.cpu_count()} cores here, "
              f"{len(os.sched_getaffinity(0))} usable):")
        print("                       velkorctl  adb server      sims")
        for key in ("info8", "info1", "assign8", "assign1"):
            c = {name: statistics.median(costs[key][name]) * 1000 for name in ("velkorctl", "server", "sims")}
            print(f"  {key:<20} {c['velkorctl']:9.2f} {c['server']:11.2f} {c['sims']:9.2f}")
        for op in ("info", "assign"):
            extra = {name: (statistics.median(costs[op + "8"][name]) - statistics.median(costs[op + "1"][name]))
                     * 1000 / (RECORDERS - 1) for name in ("velkorctl", "server", "sims")}
            label = op + ", each further"
            print(f"  {label:<20} {extra['velkorctl']:9.2f} {extra['server']:11.2f} {extra['sims']:9.2f}")
    finally:
        for p in processes:
            p.terminate()
            p.wait(timeout=10)
        subprocess.run([ADB, "kill-server"], capture_output=True)
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
