#!/usr/bin/env python3
"""Boots Debian's kernel under QEMU once and runs the named scenarios on its
first virtual console, in order. Exit status: 0 all passed, 1 a scenario
failed, 77 the kernel could not be had here or every scenario was skipped.

  vmtest.py --build-dir BUILD [--boot NAME] [--keep DIR] SCENARIO...

The boots are in vmlib/boots.py: vfb (the default), bochs, cirrus, virtio,
drm and arm64."""

import argparse
import importlib
import os
import shutil
import signal
import sys
import tempfile
import time
import traceback

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from vmlib import boots, guest, kernel, machine, session  # noqa: E402

SKIP = 77

# The guest starts on the date of the golden clock pictures; scenarios/clock.py
# sets the second it compares.
RTC_BASE = "2024-12-31T23:59:00"


# Programs of the build that run in the guest beside those under test.
HELPERS = ("tapp_core", "fbinfo", "fbpoke", "holdpass")


def programs(build_dir):
    """The programs the scenarios run, where the build puts them."""
    found = {}
    candidates = {
        "/bin/tubeclock": os.path.join(build_dir, "app", "clock", "tubeclock"),
        "/bin/fbshot": os.path.join(build_dir, "tools", "fbshot", "fbshot"),
    }
    for folder in (os.path.join(build_dir, "tests", "process"),
                   os.path.join(build_dir, "tests", "vm")):
        if os.path.isdir(folder):
            for name in os.listdir(folder):
                if name.startswith("tapp_vm") or name in HELPERS:
                    candidates["/bin/" + name] = os.path.join(folder, name)
    for guest_path, host_path in candidates.items():
        if os.path.isfile(host_path) and os.access(host_path, os.X_OK):
            found[guest_path] = host_path
    return found


def main():
    # ctest ends a test that runs over its time with a signal; shut the
    # machine down on the way out.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    ap = argparse.ArgumentParser()
    ap.add_argument("--build-dir", required=True)
    ap.add_argument("--boot", default="vfb", choices=sorted(boots.BOOTS))
    ap.add_argument("--keep", help="folder for what the guest produced")
    ap.add_argument("scenarios", nargs="+")
    args = ap.parse_args()
    boot = boots.BOOTS[args.boot]

    if not shutil.which(boot.qemu[0]):
        print("SKIP: %s is not installed (scripts/setup installs it)" % boot.qemu[0])
        return SKIP
    try:
        k = kernel.fetch(boot.arch)
    except kernel.Unavailable as e:
        print("SKIP: no kernel or busybox to boot: %s" % e)
        return SKIP

    keep = args.keep or os.path.join(args.build_dir, "tests", "vm",
                                     "-".join([boot.name] + args.scenarios))
    shutil.rmtree(keep, ignore_errors=True)
    os.makedirs(keep)
    work = tempfile.mkdtemp(prefix="fbrt-vm-")
    initrd = os.path.join(work, "initrd.gz")
    try:
        guest.build(boot, k, programs(args.build_dir), initrd)
    except kernel.Unavailable as e:
        print("SKIP: no busybox for the guest: %s" % e)
        return SKIP

    modules = [importlib.import_module("scenarios." + name) for name in args.scenarios]
    failures = ["the machine did not come up"]
    try:
        started = time.monotonic()
        append = "console=%s loglevel=4 panic=-1" % boot.console
        with machine.Machine(boot, k.image, initrd, work, append=append,
                             rtc_base=RTC_BASE) as vm:
            print("booted %s (%s) in %.1f s" % (k.release, boot.name, time.monotonic() - started),
                  flush=True)
            s = session.Session(vm, keep, boot)
            failures = s.failures
            for name, module in zip(args.scenarios, modules):
                run_scenario(s, name, module)
    except machine.GuestError as e:
        failures.append(str(e))
        print("FAIL:", e)
    finally:
        for f in ("console.log", "qemu.out"):
            if os.path.exists(os.path.join(work, f)):
                shutil.copy(os.path.join(work, f), keep)
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("\n%d failure(s); the guest's console log and pictures are in %s"
              % (len(failures), keep))
        return 1
    return 0


def run_scenario(s, name, module):
    s.scenario = name
    t0 = time.monotonic()
    before = len(s.failures)
    try:
        module.run(s)
    except session.Failed:
        pass
    except machine.GuestError:
        raise
    except Exception:
        s.check(False, "stopped by an error:\n" + traceback.format_exc())
    s.end_programs()
    print("%s: %s (%.1f s)" % (name, "FAILED" if len(s.failures) > before else "passed",
                              time.monotonic() - t0), flush=True)


if __name__ == "__main__":
    sys.exit(main())
