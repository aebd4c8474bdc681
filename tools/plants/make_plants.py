"""Writes the two plant animation documents as compact JSON."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from lottie import dumps  # noqa: E402
import peace_lily  # noqa: E402
import snake_plant  # noqa: E402


def documents():
    """File name -> compact JSON text."""
    return {
        "peace-lily.json": dumps(peace_lily.build()),
        "snake-plant.json": dumps(snake_plant.build()),
    }


def main(argv):
    out_dir = argv[1] if len(argv) > 1 else os.path.join(HERE, "..", "..", "assets", "plants")
    os.makedirs(out_dir, exist_ok=True)
    for name, text in documents().items():
        path = os.path.join(out_dir, name)
        with open(path, "w", encoding="ascii", newline="") as f:
            f.write(text)
        print("%s %d bytes" % (os.path.normpath(path), len(text)))


if __name__ == "__main__":
    main(sys.argv)
