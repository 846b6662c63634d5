// The page around the viewer (emcc --pre-js): the options from the address, the canvas's size,
// pictures chosen or dropped, PNG downloads and the lines the page shows. The viewer's C++ calls
// Module.page; the page calls the viewer's exported functions (app/web/web_main.cpp).

Module.canvas = document.getElementById('canvas');

// "?level=5&smooth&mapping=equirect" is "--level=5 --smooth --mapping=equirect".
Module.arguments = Array.from(new URLSearchParams(location.search),
                              ([name, value]) => value === '' ? `--${name}` : `--${name}=${value}`);

Module.page = (() => {
  const canvas = Module.canvas;
  const message = document.getElementById('message');
  const state = document.getElementById('state');
  const chooser = document.getElementById('picture');
  let running = true;

  // Messages stack one a line, newest last; a picture's outcome replaces the last picture line.
  const lines = [];
  function show(text, kind) {
    const index = kind === 'picture' ? lines.findIndex((l) => l.kind === kind) : -1;
    if (index >= 0) lines.splice(index, 1);
    if (text) lines.push({text, kind});
    message.textContent = lines.map((l) => l.text).join('\n');
    message.style.whiteSpace = 'pre-line';
  }

  // The canvas's drawing buffer follows its size on the page and the device pixel ratio.
  function resize() {
    if (!running || !Module._icosphere_resize) return;
    const ratio = window.devicePixelRatio || 1;
    const width = Math.max(1, Math.round(canvas.clientWidth));
    const height = Math.max(1, Math.round(canvas.clientHeight));
    Module._icosphere_resize(width, height, Math.round(width * ratio), Math.round(height * ratio));
  }

  function withBytes(bytes, use) {
    const pointer = Module._malloc(Math.max(1, bytes.length));
    Module.HEAPU8.set(bytes, pointer);
    try {
      return use(pointer);
    } finally {
      Module._free(pointer);
    }
  }

  function withString(text, use) {
    return withBytes(new TextEncoder().encode(text + '\0'), use);
  }

  // PNG and JPEG through the browser's decoders, as RGBA rows top-down without premultiplying.
  async function decodeInBrowser(file) {
    const bitmap = await createImageBitmap(file, {colorSpaceConversion: 'none', premultiplyAlpha: 'none'});
    try {
      const scratch = document.createElement('canvas');
      scratch.width = bitmap.width;
      scratch.height = bitmap.height;
      const context = scratch.getContext('2d', {willReadFrequently: true});
      context.drawImage(bitmap, 0, 0);
      return context.getImageData(0, 0, bitmap.width, bitmap.height);
    } finally {
      bitmap.close();
    }
  }

  // Told by the file's first bytes, as the desktop viewer tells them, not by its name.
  function kindOf(head) {
    if (head[0] === 0x42 && head[1] === 0x4d) return 'BMP';
    if (head[0] === 0x89 && head[1] === 0x50 && head[2] === 0x4e && head[3] === 0x47) return 'PNG';
    if (head[0] === 0xff && head[1] === 0xd8 && head[2] === 0xff) return 'JPEG';
    return null;
  }

  async function loadPicture(file) {
    if (!running) return;
    show(`${file.name}: reading...`, 'picture');
    try {
      const bytes = new Uint8Array(await file.arrayBuffer());
      const kind = kindOf(bytes);
      if (!kind) {
        show(`${file.name}: not a PNG, JPEG or BMP file; the sphere keeps its texture.`, 'picture');
        return;
      }
      let image = null;
      if (kind !== 'BMP') {
        try {
          image = await decodeInBrowser(file);
        } catch (error) {
          show(`${file.name}: the browser cannot decode this ${kind} file; the sphere keeps its texture.`, 'picture');
          return;
        }
      }
      if (!running) return;
      // The viewer prints its own reason for a picture it refuses, and keeps the texture it has.
      const loaded = withString(file.name, (name) => image
        ? withBytes(image.data, (pixels) => Module._icosphere_load_pixels(pixels, image.width, image.height, name))
        : withBytes(bytes, (data) => Module._icosphere_load_bmp(data, bytes.length, name)));
      if (loaded) show(`${file.name}: on the sphere.`, 'picture');
    } catch (error) {
      show(`${file.name}: ${error.message}`, 'picture');
    }
  }

  chooser.addEventListener('change', () => {
    if (chooser.files.length) loadPicture(chooser.files[0]);
    chooser.value = '';
  });
  canvas.addEventListener('dragover', (event) => {
    event.preventDefault();
    event.dataTransfer.dropEffect = running ? 'copy' : 'none';
  });
  canvas.addEventListener('drop', (event) => {
    event.preventDefault();
    if (event.dataTransfer.files.length) loadPicture(event.dataTransfer.files[0]);
  });
  new ResizeObserver(resize).observe(canvas);
  window.addEventListener('resize', resize);

  return {
    // Frames drawn so far, and when the first one was (performance.now(), milliseconds).
    frames: 0,
    firstFrameAt: 0,
    frameDrawn() {
      if (this.frames++ === 0) this.firstFrameAt = performance.now();
    },
    // Called once the viewer exists, so that it starts at the canvas's size.
    started() {
      resize();
    },
    show,
    // The viewer's state after a change: "level 3, 1280 triangles, flat, filled".
    state(text) {
      state.textContent = text;
    },
    // width x height RGBA pixels, rows top-down, downloaded as the PNG file `name`.
    download(name, pointer, width, height) {
      const pixels = new Uint8ClampedArray(Module.HEAPU8.slice(pointer, pointer + width * height * 4).buffer);
      const scratch = document.createElement('canvas');
      scratch.width = width;
      scratch.height = height;
      scratch.getContext('2d').putImageData(new ImageData(pixels, width, height), 0, 0);
      scratch.toBlob((blob) => {
        const link = document.createElement('a');
        link.href = URL.createObjectURL(blob);
        link.download = name;
        document.body.appendChild(link);
        link.click();
        link.remove();
        setTimeout(() => URL.revokeObjectURL(link.href), 10000);
        show(`Saved ${name}`, 'download');
      }, 'image/png');
    },
    // After Escape: the loop has ended and the viewer's GL objects are released.
    stopped() {
      running = false;
      chooser.disabled = true;
      show('The viewer has stopped (Escape). Reload the page to start it again.', 'stop');
    },
  };
})();
