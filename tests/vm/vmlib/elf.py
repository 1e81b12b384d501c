"""What a program needs to start in the guest, read from its ELF headers
rather than by running ldd, so that programs of another architecture (the
arm64 build) are resolved the same way: the loader it names and the shared
libraries it needs, found in that architecture's library folders."""

import os
import struct

PT_LOAD, PT_DYNAMIC, PT_INTERP = 1, 2, 3
DT_NULL, DT_NEEDED, DT_STRTAB = 0, 1, 5

# e_machine -> (Debian's multiarch triple, guest library folder)
MACHINES = {
    62: "x86_64-linux-gnu",
    183: "aarch64-linux-gnu",
}


class Elf:
    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        d = self.data
        if d[:4] != b"\x7fELF":
            raise ValueError("%s is not an ELF file" % path)
        self.wide = d[4] == 2
        self.order = "<" if d[5] == 1 else ">"
        if self.wide:
            fields = struct.unpack_from(self.order + "HHIQQQIHHHHHH", d, 16)
        else:
            fields = struct.unpack_from(self.order + "HHIIIIIHHHHHH", d, 16)
        self.machine = fields[1]
        phoff, phentsize, phnum = fields[4], fields[8], fields[9]
        self.segments = []
        for i in range(phnum):
            off = phoff + i * phentsize
            if self.wide:
                kind, _, offset, vaddr, _, filesz, _, _ = struct.unpack_from(
                    self.order + "IIQQQQQQ", d, off)
            else:
                kind, offset, vaddr, _, filesz, _, _, _ = struct.unpack_from(
                    self.order + "IIIIIIII", d, off)
            self.segments.append((kind, offset, vaddr, filesz))

    def _file_offset(self, vaddr):
        for kind, offset, start, size in self.segments:
            if kind == PT_LOAD and start <= vaddr < start + size:
                return offset + vaddr - start
        raise ValueError("address %#x is in no loaded segment" % vaddr)

    def _string(self, offset):
        return self.data[offset:self.data.index(b"\0", offset)].decode()

    @property
    def interpreter(self):
        for kind, offset, _, size in self.segments:
            if kind == PT_INTERP:
                return self.data[offset:offset + size].rstrip(b"\0").decode()
        return None

    @property
    def needed(self):
        dynamic = [s for s in self.segments if s[0] == PT_DYNAMIC]
        if not dynamic:
            return []
        _, offset, _, size = dynamic[0]
        entry = "qQ" if self.wide else "iI"
        width = struct.calcsize(self.order + entry)
        tags = [struct.unpack_from(self.order + entry, self.data, offset + i)
                for i in range(0, size, width)]
        strtab = next(v for t, v in tags if t == DT_STRTAB)
        names = []
        for tag, value in tags:
            if tag == DT_NULL:
                break
            if tag == DT_NEEDED:
                names.append(self._string(self._file_offset(strtab) + value))
        return names


def search_path(triple):
    """Host folders holding that architecture's libraries: the cross
    toolchain's C library first (what the cross build linked against), then
    the multiarch folders of the host and of foreign-architecture packages."""
    return ["/usr/%s/lib" % triple, "/lib/%s" % triple, "/usr/lib/%s" % triple,
            "/lib64", "/lib"]


def dependencies(program):
    """[(guest path, host path)] of the loader and every library the program
    loads, directly or through another library. Libraries go to the guest's
    multiarch folder, which the loader searches by default."""
    top = Elf(program)
    if not top.interpreter:
        return []
    triple = MACHINES.get(top.machine)
    if not triple:
        raise ValueError("%s: no guest for ELF machine %d" % (program, top.machine))
    folders = search_path(triple)

    def find(name):
        for folder in folders:
            path = os.path.join(folder, name)
            if os.path.isfile(path) and Elf(path).machine == top.machine:
                return path
        raise FileNotFoundError("%s needs %s, which is in none of %s" % (program, name, folders))

    interp = top.interpreter
    found = [(interp, find(os.path.basename(interp)))]
    seen = {os.path.basename(interp)}
    todo = list(top.needed)
    while todo:
        name = todo.pop(0)
        if name in seen:
            continue
        seen.add(name)
        host = find(name)
        found.append(("/lib/%s/%s" % (triple, name), host))
        todo.extend(Elf(host).needed)
    return found
