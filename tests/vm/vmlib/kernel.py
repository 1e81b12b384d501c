"""Debian's own kernel for the guest, fetched and unpacked by debs.py."""

import glob
import os

from . import debs
from .debs import Unavailable  # noqa: F401  (the callers' name for it)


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

    def has_module(self, name):
        try:
            self.module_path(name)
            return True
        except KeyError:
            return False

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


def _release(root):
    images = glob.glob(os.path.join(root, "boot", "vmlinuz-*"))
    return os.path.basename(images[0])[len("vmlinuz-"):] if images else None


def _ready(root):
    release = _release(root)
    if not release:
        return False
    if not os.path.exists(os.path.join(root, "lib", "modules", release, "modules.dep")):
        # The package leaves modules.dep to its installation scripts.
        r = debs._run(["depmod", "-b", root, release])
        if r.returncode != 0:
            raise Unavailable("depmod failed: " + r.stdout)
    return True


def fetch(arch="amd64"):
    """The cached kernel of that architecture, downloaded when missing."""
    try:
        package = debs.versioned("linux-image-" + arch, arch)
    except Unavailable:
        # Without apt's lists, a kernel fetched earlier still boots.
        cached = sorted(glob.glob(os.path.join(debs.cache_dir(),
                                               "linux-image-*-%s_%s" % (arch, arch))))
        if not cached or not _ready(cached[-1]):
            raise
        return Kernel(cached[-1], _release(cached[-1]))
    root = debs.unpacked(package, arch, _ready)
    return Kernel(root, _release(root))
