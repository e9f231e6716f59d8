"""Pictures of the screen, or of a file, as RGB pixels (through ImageMagick)."""
import subprocess


def screenshot(path, rect=None):
    """Saves a picture of the screen, or of the rectangle (x, y, w, h) of it."""
    crop = ["-crop", "%dx%d+%d+%d" % (rect[2], rect[3], rect[0], rect[1]), "+repage"] if rect else []
    subprocess.run(["import", "-silent", "-window", "root", *crop, path], check=False)


class Picture:
    """An RGB picture: width, height and its pixels, row by row."""

    def __init__(self, width, height, pixels):
        if len(pixels) != width * height * 3:
            raise RuntimeError(f"a picture of {len(pixels)} bytes for {width}x{height}")
        self.width, self.height, self.pixels = width, height, pixels

    @classmethod
    def of_screen(cls, rect, save_as=None):
        """The rectangle (x, y, w, h) of the screen; saved as a file too if asked."""
        x, y, w, h = rect
        crop = ["-crop", f"{w}x{h}+{x}+{y}", "+repage"]
        pixels = subprocess.run(["import", "-silent", "-window", "root", *crop, "-depth", "8", "rgb:-"],
                                capture_output=True, check=True).stdout
        if save_as:
            screenshot(save_as, rect)
        return cls(w, h, pixels)

    @classmethod
    def of_file(cls, path):
        size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, text=True, check=True)
        width, height = map(int, size.stdout.split())
        return cls(width, height, subprocess.run(["convert", path, "-depth", "8", "rgb:-"],
                                                 capture_output=True, check=True).stdout)

    def row(self, y, x0=0, x1=None):
        """The bytes of row y from x0 up to x1."""
        x1 = self.width if x1 is None else x1
        start = (y * self.width + x0) * 3
        return self.pixels[start:start + (x1 - x0) * 3]

    def pixel(self, x, y):
        at = (y * self.width + x) * 3
        return tuple(self.pixels[at:at + 3])

    def gray(self, x, y):
        r, g, b = self.pixel(x, y)
        return (r * 11 + g * 16 + b * 5) // 32

    def all_pixels(self):
        return [self.pixel(x, y) for y in range(self.height) for x in range(self.width)]
