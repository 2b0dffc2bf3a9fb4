#!/usr/bin/python3
"""The device build on a real ARM Linux kernel: boots the armmp kernel on qemu's vexpress-a9 board
with the 480 x 272 panel of panel.dtsi, installs the SD-card folder on a FAT card image, plays
games through the kernel's CLCD framebuffer driver (one page, no panning) and its event and FIFO
touch paths, compares the emulated display with the end-to-end golden pictures, plays once more
on the virtual GPU's framebuffer (two pages, panning; its page on show is read back in the guest),
runs the device-support unit tests in the guest and checks Debug.log on the card afterwards.

Every wait is bounded; the guest is always killed. Failures say what differed and leave the boot
output (console.log) and the screendumps (<golden>_err.png) in the output folder.
"""

import argparse
import ctypes
import json
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import zlib

PANEL_WIDTH, PANEL_HEIGHT = 480, 272
VIRTUAL_WIDTH, VIRTUAL_HEIGHT = 400, 256
EXIT_TAP = (387, 243)  # inside the exit picture on the default virtual screen
# The kernel modules the guest loads, in this order and with these options; the guest's init
# reads them from /modules/load.
MODULES = [
    ("armmmci", ""), ("fat", ""), ("vfat", ""), ("nls_cp437", ""), ("nls_ascii", ""),  # the SD card
    ("evdev", ""), ("uinput", ""),  # the touch screen
    ("virtio_mmio", ""), ("virtio_dma_buf", ""), ("drm", ""),
    # The second framebuffer, /dev/fb1 of the virtual GPU, is one that pans: its virtual screen
    # holds two pages (the framebuffer emulation allocates 200 % of the visible size).
    ("drm_kms_helper", "drm_fbdev_overalloc=200"), ("drm_shmem_helper", ""), ("virtio-gpu", ""),
    # A watchdog that is not fed only says so: the unit tests must not reboot the guest.
    ("softdog", "soft_noboot=1"),
]
DEVICE_UNIT_TESTS = ["log_test", "process_test", "gps_test", "kernel_watchdog_test"]


class Failure(Exception):
    pass


def run(command, **kwargs):
    return subprocess.run(command, check=True, stdin=subprocess.DEVNULL, **kwargs)


# --- Pictures -----------------------------------------------------------------------------------


def read_png_rgb(path):
    """An 8-bit RGB or RGBA PNG (what the golden writer makes) as (width, height, rgb bytes)."""
    with open(path, "rb") as file:
        data = file.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise Failure(f"{path} is not a PNG")
    position, chunks, header = 8, [], None
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            chunks.append(body)
        position += 12 + length
    width, height, depth, colour, _, _, interlace = header
    channels = {2: 3, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace != 0:
        raise Failure(f"{path}: only 8-bit RGB or RGBA PNGs are read here")
    raw = zlib.decompress(b"".join(chunks))
    stride = width * channels
    rows, previous, position = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[position], bytearray(raw[position + 1:position + 1 + stride])
        position += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                estimate = left + up - corner
                pa, pb, pc = abs(estimate - left), abs(estimate - up), abs(estimate - corner)
                nearest = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + nearest) & 0xFF
        rows.append(bytes(line))
        previous = line
    pixels = b"".join(rows)
    if channels == 4:
        pixels = b"".join(pixels[i:i + 3] for i in range(0, len(pixels), 4))
    return width, height, pixels


def write_png_rgb(path, width, height, rgb):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    stride = width * 3
    raw = b"".join(b"\x00" + rgb[y * stride:(y + 1) * stride] for y in range(height))
    with open(path, "wb") as file:
        file.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                   chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def read_ppm(path):
    with open(path, "rb") as file:
        data = file.read()
    fields, position = [], 0
    while len(fields) < 4:
        while data[position:position + 1].isspace():
            position += 1
        if data[position:position + 1] == b"#":
            position = data.index(b"\n", position)
            continue
        end = position
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[position:end])
        position = end
    if fields[0] != b"P6" or fields[3] != b"255":
        raise Failure(f"{path} is not an 8-bit PPM")
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[position + 1:position + 1 + width * height * 3]


def words_of(rgb):
    """RGB565 words, little-endian, of 24-bit pixels: the top 5, 6 and 5 bits of each. qemu's CLCD
    widens a 5- or 6-bit channel by shifting it left, the golden writer by repeating its high
    bits: both keep the channel's top bits, so this gives back the words the game wrote."""
    return b"".join(struct.pack("<H", (rgb[i] >> 3) << 11 | (rgb[i + 1] >> 2) << 5 | rgb[i + 2] >> 3)
                    for i in range(0, len(rgb), 3))


def rgb_of(words):
    """24-bit pixels of RGB565 words, each channel widened by repeating its high bits."""
    rgb = bytearray()
    for (word,) in struct.iter_unpack("<H", words):
        red, green, blue = word >> 11, word >> 5 & 0x3F, word & 0x1F
        rgb += bytes((red << 3 | red >> 2, green << 2 | green >> 4, blue << 3 | blue >> 2))
    return bytes(rgb)


# --- The guest ----------------------------------------------------------------------------------


class Guest:
    def __init__(self, args, work):
        self.args = args
        self.work = work
        self.sockets = None
        self.console_path = os.path.join(args.out, "console.log")
        self.process = None
        self.qmp = None
        self.pen = None
        self.commands = None
        self.console_seen = 0

    def start(self):
        self.sockets = tempfile.mkdtemp(prefix="inarow-system-")
        guest = self.args.guest
        kernel = _single(os.path.join(guest, "boot"), "vmlinuz-")
        command = [
            "qemu-system-arm", "-M", "vexpress-a9", "-m", "256M", "-smp", "1",
            "-kernel", kernel, "-initrd", os.path.join(self.work, "initramfs.cpio"),
            "-dtb", os.path.join(self.work, "board.dtb"),
            "-append", "console=ttyAMA0 rdinit=/init panic=-1",
            "-drive", f"if=sd,format=raw,file={os.path.join(self.work, 'card.img')}",
            "-global", "virtio-mmio.force-legacy=false",
            "-device", "virtio-gpu-device,id=gpu,xres=480,yres=272",
            "-display", "none", "-monitor", "none", "-no-reboot",
            "-serial", f"file:{self.console_path}",
            "-serial", f"unix:{self.sockets}/pen,server=on,wait=off",
            "-serial", f"unix:{self.sockets}/commands,server=on,wait=off",
            "-qmp", f"unix:{self.sockets}/qmp,server=on,wait=off",
        ]
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, preexec_fn=_die_with_parent)
        self.qmp = self._connect("qmp")
        self.qmp_file = self.qmp.makefile("rb")
        self._qmp_reply()  # greeting
        self.qmp_command("qmp_capabilities")
        self.pen = self._connect("pen")
        self.commands = self._connect("commands")

    def _connect(self, name):
        path = os.path.join(self.sockets, name)
        deadline = time.monotonic() + 20
        while True:
            if self.process.poll() is not None:
                raise Failure(f"qemu ended at start: {self.process.stdout.read().decode(errors='replace')}")
            try:
                connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                connection.settimeout(30)
                connection.connect(path)
                return connection
            except OSError:
                connection.close()
                if time.monotonic() > deadline:
                    raise Failure(f"qemu's {name} socket did not open")
                time.sleep(0.1)

    def _qmp_reply(self):
        while True:
            line = self.qmp_file.readline()
            if not line:
                raise Failure("qemu closed its QMP socket")
            reply = json.loads(line)
            if "event" not in reply:
                return reply

    def qmp_command(self, name, **arguments):
        self.qmp.sendall(json.dumps({"execute": name, "arguments": arguments}).encode() + b"\n")
        reply = self._qmp_reply()
        if "error" in reply:
            raise Failure(f"QMP {name}: {reply['error']}")
        return reply["return"]

    def screendump(self, path):
        """The picture of qemu's first display: the daughterboard's CLCD, which the board creates
        before any device of the command line."""
        self.qmp_command("screendump", filename=path)
        return read_ppm(path)

    def console_lines(self):
        try:
            with open(self.console_path, "rb") as file:
                return file.read().decode(errors="replace").splitlines()
        except FileNotFoundError:
            return []

    def wait_for(self, prefix, timeout):
        """The first console line from the guest's "@@" reports starting with prefix that came
        after the last one waited for; its rest."""
        deadline = time.monotonic() + timeout
        while True:
            lines = self.console_lines()
            for index in range(self.console_seen, len(lines)):
                if lines[index].startswith("@@" + prefix):
                    self.console_seen = index + 1
                    return lines[index][len("@@" + prefix):].strip()
                if lines[index].startswith("@@failed"):
                    raise Failure(f"the guest reports: {lines[index]}")
            if self.process.poll() is not None:
                raise Failure(f"qemu ended while waiting for '@@{prefix}'")
            if time.monotonic() > deadline:
                raise Failure(f"no '@@{prefix}' from the guest within {timeout} s")
            time.sleep(0.1)

    def command(self, line):
        self.commands.sendall(line.encode() + b"\n")

    def command_done(self, line, timeout=30):
        self.command(line)
        return self.wait_for("done " + line.split()[0], timeout)

    def pen_action(self, *actions):
        self.pen.sendall("".join(action + "\n" for action in actions).encode())

    def stop(self):
        for connection in (self.pen, self.commands, self.qmp):
            if connection:
                connection.close()
        if self.process and self.process.poll() is None:
            self.process.kill()
        if self.process:
            self.process.wait(timeout=10)
        if self.sockets:
            shutil.rmtree(self.sockets, ignore_errors=True)


def _die_with_parent():
    """qemu is killed with the runner, however the runner ends."""
    pr_set_pdeathsig = 1
    ctypes.CDLL(None, use_errno=True).prctl(pr_set_pdeathsig, signal.SIGKILL)


def _single(folder, prefix):
    names = [name for name in os.listdir(folder) if name.startswith(prefix)]
    if len(names) != 1:
        raise Failure(f"expected one {prefix}* in {folder}, found {names}")
    return os.path.join(folder, names[0])


# --- Preparing the machine ----------------------------------------------------------------------


def make_device_tree(args, work):
    stock = _single(os.path.join(args.guest, "usr", "lib"), "linux-image-")
    source = os.path.join(work, "board.dts")
    with open(source, "wb") as out:
        out.write(run(["dtc", "-q", "-I", "dtb", "-O", "dts", os.path.join(stock, "vexpress-v2p-ca9.dtb")],
                      stdout=subprocess.PIPE).stdout)
        with open(os.path.join(args.source, "tests", "system", "panel.dtsi"), "rb") as panel:
            out.write(panel.read())
    run(["dtc", "-q", "-I", "dts", "-O", "dtb", "-o", os.path.join(work, "board.dtb"), source])


def make_initramfs(args, work):
    root = os.path.join(work, "initramfs")
    shutil.rmtree(root, ignore_errors=True)
    for folder in ("bin", "modules", "unit", "proc", "sys", "dev", "tmp", "mnt"):
        os.makedirs(os.path.join(root, folder))
    shutil.copy(os.path.join(args.guest, "bin", "busybox"), os.path.join(root, "bin", "busybox"))
    shutil.copy(os.path.join(args.source, "tests", "system", "init.sh"), os.path.join(root, "init"))
    os.chmod(os.path.join(root, "init"), 0o755)
    shutil.copy(args.guest_tool, os.path.join(root, "bin", "guest_tool"))
    modules = _single(os.path.join(args.guest, "lib", "modules"), "")
    found = {}
    for folder, _, names in os.walk(modules):
        for name in names:
            found[name] = os.path.join(folder, name)
    for module, _ in MODULES:
        shutil.copy(found[module + ".ko"], os.path.join(root, "modules", module + ".ko"))
    with open(os.path.join(root, "modules", "load"), "w") as out:
        out.write("".join(f"{module} {options}".rstrip() + "\n" for module, options in MODULES))
    for test in DEVICE_UNIT_TESTS:
        shutil.copy(os.path.join(args.device_build, "tests", test), os.path.join(root, "unit", test))
    # The goldens as the words of a 16-bit page, for pages read back in the guest.
    os.makedirs(os.path.join(root, "goldens"))
    golden_folder = os.path.join(args.source, "tests", "e2e", "golden")
    for name in os.listdir(golden_folder):
        _, _, rgb = read_png_rgb(os.path.join(golden_folder, name))
        with open(os.path.join(root, "goldens", name.replace(".png", ".565")), "wb") as out:
            out.write(words_of(rgb))
    names = run(["find", "."], cwd=root, stdout=subprocess.PIPE).stdout
    with open(os.path.join(work, "initramfs.cpio"), "wb") as out:
        subprocess.run(["cpio", "--quiet", "-o", "-H", "newc"], cwd=root, input=names, stdout=out, check=True)


def make_card(args, work):
    """A FAT card with the SD-card folder copied on, as the README installs it."""
    card = os.path.join(work, "card.img")
    if os.path.exists(card):
        os.remove(card)
    run(["mkfs.vfat", "-C", "-n", "SDCARD", card, "16384"], stdout=subprocess.DEVNULL)  # 16 MiB
    run(["mcopy", "-s", "-i", card, os.path.join(args.bundle, "Tarnok"), "::/"])
    return card


# --- The cases ----------------------------------------------------------------------------------


def tap_of(touch, virtual, span):
    return int((touch + 0.5) * virtual / span)


def panel_point(vx, vy, rotate180=False):
    """The panel pixel whose tap the game maps to virtual (vx, vy): the smallest one reaching it."""
    if rotate180:
        vx, vy = VIRTUAL_WIDTH - 1 - vx, VIRTUAL_HEIGHT - 1 - vy

    def first(v, virtual, span):
        touch = int(v * span / virtual)
        while touch > 0 and tap_of(touch - 1, virtual, span) >= v:
            touch -= 1
        while touch < span - 1 and tap_of(touch, virtual, span) < v:
            touch += 1
        return touch

    return first(vx, VIRTUAL_WIDTH, PANEL_WIDTH), first(vy, VIRTUAL_HEIGHT, PANEL_HEIGHT)


ONE_PAGE = "### Virtual screen holds one page only, double buffering off."
FLIP_ON_ONE_PAGE = "### DoubleBuffering not active!"
PEN_PACE = 0.25  # seconds between pen actions, about a person's pace


class Play:
    """One game in the guest: started through the card's inarow.sh, played with the pen, checked
    on the display the game draws on."""

    def __init__(self, guest, args, read_in_guest=False, rotate180=False):
        self.guest = guest
        self.args = args
        # Pictures from qemu's display of the CLCD, or read back in the guest: the page the
        # framebuffer driver has on show, for a driver whose own display qemu does not keep
        # up to date.
        self.read_in_guest = read_in_guest
        self.rotate180 = rotate180
        self.dumps = 0

    def start(self, arguments=""):
        self.guest.command(f"game {arguments}".strip())

    def press(self, vx, vy):
        self.guest.pen_action("down %d %d" % panel_point(vx, vy, self.rotate180))
        time.sleep(PEN_PACE)

    def release(self, vx, vy):
        x, y = panel_point(vx, vy, self.rotate180)
        self.guest.pen_action(f"move {x} {y}", "up")
        time.sleep(PEN_PACE)

    def tap(self, vx, vy):
        x, y = panel_point(vx, vy, self.rotate180)
        self.guest.pen_action(f"down {x} {y}", "up")
        time.sleep(PEN_PACE)

    def shown(self):
        self.dumps += 1
        path = os.path.join(self.guest.sockets, f"screen-{self.dumps}.ppm")
        return self.guest.screendump(path)

    def await_first_frame(self, timeout=60):
        """Waits until the game has drawn, on a display the guest blackens before every game."""
        deadline = time.monotonic() + timeout
        while not any(self.shown()[2]):
            if time.monotonic() > deadline:
                raise Failure(f"the game drew nothing within {timeout} s")
            time.sleep(0.25)
        time.sleep(0.5)  # the whole frame, drawn on the page on show when there is only one

    def expect_picture(self, golden, timeout=20, still=False):
        """Waits until the display shows the golden picture; with still, it must show it at once
        and go on showing it."""
        if self.read_in_guest:
            return self.expect_page_in_guest(golden, timeout)
        path = os.path.join(self.args.source, "tests", "e2e", "golden", golden + ".png")
        width, height, expected = read_png_rgb(path)
        expected = words_of(expected)
        deadline = time.monotonic() + timeout
        while True:
            shown_width, shown_height, shown = self.shown()
            same = (shown_width, shown_height) == (width, height) and words_of(shown) == expected
            over = time.monotonic() > deadline
            if same and (over or not still):
                return None
            if not same and (over or still):
                error = os.path.join(self.args.out, golden + "_err.png")
                write_png_rgb(error, shown_width, shown_height, shown)
                raise Failure(f"the display differs from {golden}.png; it is in {error}")
            time.sleep(0.25)

    def expect_page_in_guest(self, golden, timeout):
        self.guest.command(f"shown {golden} {int(timeout * 1000)}")
        answer = self.guest.wait_for("shown ", timeout + 20)
        self.guest.wait_for("done shown", 10)
        if answer.startswith("match"):
            return int(answer.split()[1])  # the first row of the page on show
        error = os.path.join(self.args.out, golden + "_err.png")
        words = run(["mtype", "-i", os.path.join(self.guest.work, "card.img"), f"::{golden}_err.565"],
                    stdout=subprocess.PIPE).stdout
        write_png_rgb(error, PANEL_WIDTH, PANEL_HEIGHT, rgb_of(words))
        raise Failure(f"the page on show differs from {golden}.png; it is in {error}")

    def expect_exit(self, status=0, timeout=20):
        """Taps the exit picture; the guest reports the start script's status and the length of
        Debug.log afterwards."""
        self.tap(*EXIT_TAP)
        self.guest.command("wait")
        got = self.guest.wait_for("exit", timeout)
        if got != str(status):
            raise Failure(f"the game ended with status {got}, expected {status}")
        return int(self.guest.wait_for("log", 5))


def centre3(column, row):
    return 61 + 124 * column, 42 + 85 * row


def one_page_log(lines):
    """What the game logs on a framebuffer of one page: the refusal once, then every present."""
    return len(lines) >= 2 and lines[0] == ONE_PAGE and all(line == FLIP_ON_ONE_PAGE for line in lines[1:])


def three_by_three_to_a_win_and_the_restart(guest, args):
    play = Play(guest, args)
    play.start("3 3 3 0")
    play.expect_picture("empty_3x3", timeout=60)
    for cell in ((0, 0), (1, 0), (1, 1), (2, 0), (2, 2)):  # X wins on the diagonal
        play.tap(*centre3(*cell))
    play.expect_picture("won_3x3")
    play.press(*centre3(0, 2))  # pressing changes nothing while the game is over
    play.expect_picture("won_3x3", timeout=1.5, still=True)
    play.release(*centre3(0, 2))  # the release starts a new game, O to move
    play.expect_picture("restarted_3x3")
    return play.expect_exit(), one_page_log


def gravity_on_the_character_device(guest, args):
    guest.command_done("ts")
    guest.pen_action("sink ts")
    play = Play(guest, args)
    play.start("7 6 4 1")
    play.await_first_frame()
    for turn in range(3):
        play.tap(26 + 53 * turn, 10)  # X along the bottom row, tapped at the top
        play.tap(26 + 53 * turn, 250)  # O on top of it, tapped below the board
    play.tap(26 + 53 * 3, 120)  # X completes four in the bottom row
    play.expect_picture("won_7x6")
    length = play.expect_exit()
    guest.pen_action("sink event")
    guest.command_done("event")
    return length, one_page_log


def half_turn_from_the_card(guest, args):
    guest.command_done("property P_ROT180 1")
    play = Play(guest, args, rotate180=True)
    play.start()  # the start script's own 3 x 3
    play.await_first_frame()
    play.tap(*centre3(0, 0))
    play.expect_picture("halfturn_3x3")
    length = play.expect_exit()
    guest.command_done("property P_ROT180 0")
    return length, one_page_log


def previews_while_the_pen_is_down(guest, args):
    play = Play(guest, args)
    play.start("3 3 3 0")
    play.expect_picture("empty_3x3", timeout=60)
    play.tap(*centre3(1, 1))  # X in the centre
    play.tap(*centre3(0, 0))  # O top left
    play.tap(*centre3(2, 0))  # X top right
    play.press(*centre3(0, 2))  # O's preview bottom left, pen still down
    play.expect_picture("midgame_3x3")
    play.release(*centre3(0, 2))
    return play.expect_exit(), one_page_log


def previews_from_other_touch_drivers(guest, args):
    """The preview game again, with the reports laid out as other drivers lay them out: the first
    tap after the start on the point where the pen last was (only the button comes), then the
    position before the button, then each axis in a report of its own."""
    play = Play(guest, args)
    play.tap(*centre3(1, 1))  # before the start: the driver's readings stay at the centre
    play.start("3 3 3 0")
    play.expect_picture("empty_3x3", timeout=60)
    play.tap(*centre3(1, 1))  # X in the centre
    guest.pen_action("style position-first")
    play.tap(*centre3(0, 0))  # O top left
    guest.pen_action("style axis-reports")
    play.tap(*centre3(2, 0))  # X top right
    play.press(*centre3(0, 2))  # O's preview bottom left, pen still down
    play.expect_picture("midgame_3x3")
    play.release(*centre3(0, 2))
    guest.pen_action("style button-first")
    return play.expect_exit(), one_page_log


def two_pages_with_panning(guest, args):
    """The game on a framebuffer that grants two pages and pans: each golden must be on the page
    the driver shows. qemu's own picture of that GPU lags behind its pans, so the page is read
    in the guest, as the words the game wrote."""
    guest.command_done("panel /dev/fb1")
    play = Play(guest, args, read_in_guest=True)
    play.start("3 3 3 0")
    if play.expect_picture("empty_3x3", timeout=60) != PANEL_HEIGHT:
        raise Failure("the first frame is not on the second page: the game did not draw behind the display and pan")
    for cell in ((0, 0), (1, 0), (1, 1), (2, 0), (2, 2)):  # X wins on the diagonal
        play.tap(*centre3(*cell))
    play.expect_picture("won_3x3")
    play.tap(*centre3(0, 2))  # a new game, O to move
    play.expect_picture("restarted_3x3")
    length = play.expect_exit()
    guest.command_done("panel /dev/fb0")
    return length, two_page_log


def two_page_log(lines):
    return not lines


GAMES = [three_by_three_to_a_win_and_the_restart, previews_while_the_pen_is_down, previews_from_other_touch_drivers,
         gravity_on_the_character_device, half_turn_from_the_card, two_pages_with_panning]


def probe_framebuffers(guest):
    print("system: what the framebuffer driver answers to a two-page request and to pans:")
    for device in ("/dev/fb0", "/dev/fb1"):
        first = len(guest.console_lines())
        guest.command_done(f"probe {device}", 20)
        for line in guest.console_lines()[first:]:
            if line.startswith("@@probe "):
                print(f"  {device} {line[len('@@probe '):]}")


def run_unit_tests(guest):
    guest.command("unit")
    failed = []
    for _ in DEVICE_UNIT_TESTS:
        name, status = guest.wait_for("unit ", 120).split()
        if status != "0":
            failed.append(name)
    guest.wait_for("done unit", 30)
    lines = guest.console_lines()
    if failed:
        raise Failure(f"unit tests failed in the guest: {', '.join(failed)} (their output is in console.log)")
    skipped = [line for line in lines if "SKIPPED" in line]
    if skipped:
        raise Failure(f"unit tests skipped in the guest: {skipped}")
    if not any(line.startswith("@@kernel") and "did not stop" in line for line in lines):
        raise Failure("the kernel did not report the watchdog left running: was it closed with the magic 'V'?")


def check_debug_log(args, card, games):
    """Debug.log read from the card image after the guest unmounted it: each game's lines."""
    log = run(["mtype", "-i", card, "::Tarnok/Debug.log"], stdout=subprocess.PIPE).stdout.decode(errors="replace")
    with open(os.path.join(args.out, "Debug.log"), "w") as out:
        out.write(log)
    lines = log.splitlines()
    first = 0
    for name, length, expected in games:
        if not expected(lines[first:length]):
            raise Failure(f"Debug.log lines {first + 1}-{length} of {name} are not what it should log: "
                          f"{lines[first:length][:5]}")
        first = length
    if len(lines) != first:
        raise Failure(f"Debug.log has lines no game wrote: {lines[first:][:5]}")


# Pen actions whose raw records the kernel's event driver delivers are kept as the touch tests'
# fixtures (tests/input/recorded/): what a real kernel makes of taps and drags. Each stream is
# recorded from the open of the device; "before" is done while nobody has it open, "style" is how
# the driver orders its records (guest_tool's ReportStyle). Beside the records, NAME.abs holds the
# driver's readings when the recording opened the device, as the simulated device answers them.
RECORDED_STREAMS = {
    "tap_then_tap_in_the_same_column": {"steps": [["down 100 50", "up"], ["down 100 200", "up"]]},
    "tap_twice_on_one_point": {"steps": [["down 300 100", "up"], ["down 300 100", "up"]]},
    "drag": {"steps": [["down 50 60"], ["move 80 60"], ["move 80 90"], ["move 120 130"], ["up"]]},
    "position_before_the_button": {"style": "position-first",
                                   "steps": [["down 100 50", "up"], ["down 300 200"], ["move 320 210"], ["up"]]},
    "first_tap_on_the_last_reading": {"before": ["down 200 150", "up"], "steps": [["down 200 150", "up"]]},
    "axis_reports": {"style": "axis-reports", "steps": [["down 100 50", "up"], ["down 300 200", "up"]]},
}


def record_streams(guest, folder):
    os.makedirs(folder, exist_ok=True)
    for name, stream in RECORDED_STREAMS.items():
        guest.pen_action("style " + stream.get("style", "button-first"), *stream.get("before", []))
        time.sleep(0.5)
        first = len(guest.console_lines())
        guest.command("record")
        readings = guest.wait_for("readings", 10).split()
        guest.wait_for("recording", 10)
        for step in stream["steps"]:
            guest.pen_action(*step)
            time.sleep(0.2)
        guest.wait_for("done record", 30)
        records = [bytes.fromhex(line[len("@@record "):]) for line in guest.console_lines()[first:]
                   if line.startswith("@@record ")]
        with open(os.path.join(folder, name + ".events"), "wb") as out:
            out.write(b"".join(records))
        with open(os.path.join(folder, name + ".abs"), "w") as out:
            out.write(f"ABS_X {readings[0]}\nABS_Y {readings[1]}\n")
        print(f"system: recorded {name}.events, the readings at open {readings[0]} {readings[1]}")
    guest.pen_action("style button-first")


def play_all(args, work, card):
    guest = Guest(args, work)
    started = time.monotonic()
    games = []
    try:
        guest.start()
        guest.wait_for("ready", 120)
        print(f"system: the guest is up after {time.monotonic() - started:.0f} s")
        if args.record_streams:
            record_streams(guest, args.record_streams)
            return
        probe_framebuffers(guest)
        for game in GAMES:
            length, expected_log = game(guest, args)
            games.append((game.__name__, length, expected_log))
            print(f"system: {game.__name__.replace('_', ' ')}: passed ({time.monotonic() - started:.0f} s)")
        run_unit_tests(guest)
        print(f"system: the device-support unit tests in the guest: passed ({time.monotonic() - started:.0f} s)")
        guest.command("off")
        guest.wait_for("off", 30)
        try:
            guest.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            pass
    finally:
        guest.stop()
    if not args.record_streams:
        check_debug_log(args, card, games)


def _stop_on_signal(number, _frame):
    raise Failure(f"stopped by signal {number}")


def main():
    signal.signal(signal.SIGTERM, _stop_on_signal)
    signal.signal(signal.SIGINT, _stop_on_signal)
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True, help="the project's source folder")
    parser.add_argument("--guest", required=True, help="the unpacked armhf kernel and busybox")
    parser.add_argument("--guest-tool", required=True, help="the static ARM guest_tool")
    parser.add_argument("--device-build", required=True, help="the device preset's build folder")
    parser.add_argument("--bundle", required=True, help="the folder holding Tarnok/")
    parser.add_argument("--out", required=True, help="where the boot output and failed pictures go")
    parser.add_argument("--record-streams", metavar="DIR", help="only record the kernel's touch records into DIR")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    for stale in os.listdir(args.out):
        if stale.endswith("_err.png"):
            os.remove(os.path.join(args.out, stale))
    work = os.path.join(args.out, "machine")
    os.makedirs(work, exist_ok=True)
    try:
        make_device_tree(args, work)
        make_initramfs(args, work)
        card = make_card(args, work)
        play_all(args, work, card)
    except (Failure, subprocess.CalledProcessError, OSError) as failure:
        print(f"system: FAILED: {failure}", file=sys.stderr)
        print(f"system: the boot output is in {os.path.join(args.out, 'console.log')}", file=sys.stderr)
        return 1
    print("system: recorded" if args.record_streams else "system: all cases passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
