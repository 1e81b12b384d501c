"""The guest's root file system, made at test time as a gzip'd cpio archive
(the kernel's initramfs format, "newc")."""

import gzip
import lzma
import os
import stat

from . import elf


class Tree:
    """Files for the archive: guest path -> (mode, bytes or link target)."""

    def __init__(self):
        self.entries = {}

    def _parents(self, path):
        parts = path.strip("/").split("/")[:-1]
        for i in range(1, len(parts) + 1):
            d = "/" + "/".join(parts[:i])
            self.entries.setdefault(d, (stat.S_IFDIR | 0o755, b""))

    def dir(self, path):
        self._parents(path + "/x")

    def data(self, path, content, mode=0o644):
        if isinstance(content, str):
            content = content.encode()
        self._parents(path)
        self.entries[path] = (stat.S_IFREG | mode, content)

    def file(self, path, host_path=None, mode=None):
        """Copies a host file (following links) to the guest path."""
        host_path = host_path or path
        with open(host_path, "rb") as f:
            content = f.read()
        if mode is None:
            mode = os.stat(host_path).st_mode & 0o777
        self.data(path, content, mode)

    def symlink(self, path, target):
        self._parents(path)
        self.entries[path] = (stat.S_IFLNK | 0o777, target.encode())

    def program(self, path, host_path=None):
        """A program with its loader and every shared library it loads."""
        host_path = host_path or path
        self.file(path, host_path, 0o755)
        for guest_lib, host_lib in elf.dependencies(host_path):
            if guest_lib not in self.entries:
                self.file(guest_lib, host_lib, 0o755)

    def tree(self, guest_dir, host_dir):
        for dirpath, _, files in os.walk(host_dir):
            rel = os.path.relpath(dirpath, host_dir)
            for name in files:
                host = os.path.join(dirpath, name)
                guest = os.path.normpath(os.path.join(guest_dir, rel, name))
                if os.path.exists(host):
                    self.file(guest, host)

    def module(self, guest_path, host_path):
        """A kernel module; compressed ones are stored decompressed, because
        busybox insmod loads plain ELF only."""
        with open(host_path, "rb") as f:
            content = f.read()
        if host_path.endswith(".xz"):
            content = lzma.decompress(content)
            guest_path = guest_path[:-3]
        self.data(guest_path, content)
        return guest_path

    def write(self, out_path):
        with open(out_path, "wb") as raw, gzip.GzipFile(fileobj=raw, mode="wb",
                                                       compresslevel=1, mtime=0) as out:
            for ino, path in enumerate(sorted(self.entries), start=1):
                mode, content = self.entries[path]
                _entry(out, ino, path.lstrip("/"), mode, content)
            _entry(out, 0, "TRAILER!!!", 0, b"")


def _entry(out, ino, name, mode, content):
    name_bytes = name.encode() + b"\0"
    header = "070701" + "".join("%08X" % v for v in (
        ino, mode, 0, 0, 1, 0, len(content), 0, 0, 0, 0, len(name_bytes), 0))
    out.write(header.encode() + name_bytes)
    out.write(b"\0" * (-(110 + len(name_bytes)) % 4))
    out.write(content)
    out.write(b"\0" * (-len(content) % 4))

