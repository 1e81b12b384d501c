"""Debian's own kernel, fetched with apt-get into a cache folder and unpacked
there (never installed into the host's /boot)."""

import fcntl
import glob
import os
import re
import shutil
import subprocess


class Unavailable(Exception):
    """The kernel cannot be had here (no network, no apt): tests skip."""


def cache_dir():
    return os.environ.get("FBRT_VM_CACHE") or os.path.join(
        os.path.expanduser("~"), ".cache", "fbrt-vm")


def _run(args, cwd=None):
    return subprocess.run(args, cwd=cwd, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True, timeout=600)


def _image_package():
    """The versioned package that linux-image-amd64 stands for."""
    out = _run(["apt-cache", "depends", "linux-image-amd64"]).stdout
    for line in out.splitlines():
        word = line.split()
        if len(word) == 2 and word[0] == "Depends:" and re.match(r"linux-image-\d", word[1]):
            return word[1]
    raise Unavailable("apt-cache knows no linux-image-amd64 (run apt-get update)")


class Kernel:
    def __init__(self, root, release):
        self.root = root          # the unpacked package
        self.release = release    # e.g. 6.1.0-59-amd64
        self.image = os.path.join(root, "boot", "vmlinuz-" + release)
        self.modules = os.path.join(root, "lib", "modules", release)

    def module_path(self, name):
        """Path of a module below self.modules, by its name (- and _ alike)."""
        wanted = name.replace("-", "_")
        for rel in self.dependencies():
            base = os.path.basename(rel).split(".ko")[0].replace("-", "_")
            if base == wanted:
                return rel
        raise KeyError(name)

    def dependencies(self):
        """modules.dep as {module: [modules it needs, nearest first]}."""
        deps = {}
        with open(os.path.join(self.modules, "modules.dep")) as f:
            for line in f:
                mod, _, rest = line.partition(":")
                deps[mod.strip()] = rest.split()
        return deps

    def load_order(self, names):
        """The modules and everything they need, each after its needs."""
        deps = self.dependencies()
        order = []

        def visit(rel):
            if rel in order:
                return
            for need in reversed(deps[rel]):
                visit(need)
            order.append(rel)

        for name in names:
            visit(self.module_path(name))
        return order


def _unpacked(root):
    images = glob.glob(os.path.join(root, "boot", "vmlinuz-*"))
    if not images:
        return None
    release = os.path.basename(images[0])[len("vmlinuz-"):]
    kernel = Kernel(root, release)
    if not os.path.exists(os.path.join(kernel.modules, "modules.dep")):
        # The package leaves modules.dep to its installation scripts.
        try:
            r = _run(["depmod", "-b", root, release])
        except OSError as e:
            raise Unavailable("depmod: %s" % e)
        if r.returncode != 0:
            raise Unavailable("depmod failed: " + r.stdout)
    return kernel


def fetch():
    """Returns the cached kernel, downloading and unpacking it when missing."""
    base = cache_dir()
    os.makedirs(base, exist_ok=True)
    # Tests run in parallel; one of them fetches while the others wait.
    with open(os.path.join(base, ".lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        root = os.path.join(base, "kernel")
        kernel = _unpacked(root) if os.path.isdir(root) else None
        if kernel:
            return kernel
        try:
            package = _image_package()
        except (OSError, subprocess.SubprocessError) as e:
            raise Unavailable(str(e))
        debs = glob.glob(os.path.join(base, package + "_*.deb"))
        if not debs:
            try:
                r = _run(["apt-get", "download", package], cwd=base)
            except (OSError, subprocess.SubprocessError) as e:
                raise Unavailable("apt-get download: %s" % e)
            debs = glob.glob(os.path.join(base, package + "_*.deb"))
            if r.returncode != 0 or not debs:
                raise Unavailable("apt-get download %s failed:\n%s" % (package, r.stdout))
        tmp = root + ".tmp"
        shutil.rmtree(tmp, ignore_errors=True)
        try:
            r = _run(["dpkg-deb", "-x", debs[0], tmp])
        except (OSError, subprocess.SubprocessError) as e:
            raise Unavailable("dpkg-deb: %s" % e)
        if r.returncode != 0:
            # A download cut short; the next run fetches it again.
            os.unlink(debs[0])
            raise Unavailable("dpkg-deb failed: " + r.stdout)
        os.rename(tmp, root)
        kernel = _unpacked(root)
        if not kernel:
            raise Unavailable("no kernel image in " + debs[0])
        return kernel
