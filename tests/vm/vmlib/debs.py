"""Debian packages the guest is made of (its kernel, its busybox), fetched
with apt-get into a cache folder and unpacked there, never installed: the
host may hold another architecture's busybox, or none."""

import fcntl
import glob
import os
import re
import shutil
import subprocess


class Unavailable(Exception):
    """The package cannot be had here (no network, no apt): tests skip."""


def cache_dir():
    return os.environ.get("FBRT_VM_CACHE") or os.path.join(
        os.path.expanduser("~"), ".cache", "fbrt-vm")


def _run(args, cwd=None):
    try:
        return subprocess.run(args, cwd=cwd, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True, timeout=600)
    except (OSError, subprocess.SubprocessError) as e:
        raise Unavailable("%s: %s" % (args[0], e))


def versioned(package, arch):
    """The versioned package a metapackage stands for (linux-image-amd64 ->
    linux-image-6.1.0-59-amd64)."""
    out = _run(["apt-cache", "depends", "%s:%s" % (package, arch)]).stdout
    for line in out.splitlines():
        word = line.split()
        if len(word) == 2 and word[0] == "Depends:" and re.match(r"linux-image-\d", word[1]):
            return word[1].split(":")[0]
    raise Unavailable("apt-cache knows no %s:%s (run apt-get update; foreign architectures "
                      "come with scripts/setup cross)" % (package, arch))


def unpacked(package, arch, ready):
    """The folder holding the unpacked package, fetched when missing.
    `ready(root)` finishes an unpacked tree (and says whether it is whole)."""
    base = cache_dir()
    os.makedirs(base, exist_ok=True)
    root = os.path.join(base, "%s_%s" % (package, arch))
    # Tests run in parallel; one of them fetches while the others wait.
    with open(os.path.join(base, ".lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if os.path.isdir(root) and ready(root):
            return root
        debs = glob.glob(os.path.join(base, "%s_*_%s.deb" % (package, arch)))
        if not debs:
            r = _run(["apt-get", "download", "%s:%s" % (package, arch)], cwd=base)
            debs = glob.glob(os.path.join(base, "%s_*_%s.deb" % (package, arch)))
            if r.returncode != 0 or not debs:
                raise Unavailable("apt-get download %s:%s failed:\n%s" % (package, arch, r.stdout))
        tmp = root + ".tmp"
        shutil.rmtree(tmp, ignore_errors=True)
        r = _run(["dpkg-deb", "-x", debs[0], tmp])
        if r.returncode != 0:
            # A download cut short; the next run fetches it again.
            os.unlink(debs[0])
            raise Unavailable("dpkg-deb failed: " + r.stdout)
        if not ready(tmp):
            raise Unavailable("%s does not hold what the guest needs" % debs[0])
        shutil.rmtree(root, ignore_errors=True)
        os.rename(tmp, root)
        return root


def busybox(arch):
    """The static busybox of that architecture."""
    root = unpacked("busybox-static", arch,
                    lambda r: os.path.isfile(os.path.join(r, "bin", "busybox")))
    return os.path.join(root, "bin", "busybox")
