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

  // Messages stack one a line, newest last; a picture's outcome replaces the last picture line.
  const lines = [];
  function show(text, kind) {
    const index = kind === 'picture' ? lines.findIndex((l) => l.kind === kind) : -1;
    if (index >= 0) lines.splice(index, 1);
    if (text) lines.push({text, kind});
    message.textContent = lines.map((l) => l.text).join('\n');
  }

  // The shell's handle (a pointer) for the exported functions, 0 before the start and after Escape.
  let shell = 0;
  const cursor = [0, 0];
  let fixedSize = null;          // [width, height] from ?size=WxH, else the canvas follows the page
  let sizes = '';                // what the viewer was last told

  function windowSize() {
    return fixedSize || [Math.max(1, Math.round(canvas.clientWidth)), Math.max(1, Math.round(canvas.clientHeight))];
  }

  // The drawing buffer follows the canvas's size on the page and the device pixel ratio; the
  // viewer reads both sizes again and prints the change, as after a desktop window's resize.
  function resize() {
    if (!shell) return;
    const [width, height] = windowSize();
    const ratio = window.devicePixelRatio || 1;
    const pixels = [Math.round(width * ratio), Math.round(height * ratio)];
    if (canvas.width !== pixels[0]) canvas.width = pixels[0];
    if (canvas.height !== pixels[1]) canvas.height = pixels[1];
    const now = `${width}x${height} ${pixels[0]}x${pixels[1]}`;
    if (now === sizes) return;
    sizes = now;
    Module._icosphere_resize(shell);
  }

  // Keys as GLFW names them: letters and digits by their code, a few others by name.
  const NAMED_KEYS = {Space: 32, BracketLeft: 91, BracketRight: 93, Escape: 256, Enter: 257, Tab: 258, Backspace: 259,
                      ArrowRight: 262, ArrowLeft: 263, ArrowDown: 264, ArrowUp: 265};
  function glfwKey(code) {
    const match = /^(?:Key([A-Z])|Digit([0-9]))$/.exec(code);
    return match ? (match[1] || match[2]).charCodeAt(0) : NAMED_KEYS[code];
  }

  function onKey(event, action) {
    // Keys typed into the page's controls and the browser's own shortcuts stay theirs.
    if (!shell || event.target instanceof HTMLInputElement || event.ctrlKey || event.metaKey || event.altKey) return;
    const key = glfwKey(event.code);
    if (key === undefined) return;
    event.preventDefault();
    Module._icosphere_key(shell, key, action === 1 && event.repeat ? 2 : action);
  }
  window.addEventListener('keydown', (event) => onKey(event, 1));
  window.addEventListener('keyup', (event) => onKey(event, 0));

  // Mouse buttons as GLFW numbers them: left 0, right 1, middle 2.
  const BUTTONS = [0, 2, 1];
  function track(event) {
    const box = canvas.getBoundingClientRect();
    cursor[0] = event.clientX - box.left;
    cursor[1] = event.clientY - box.top;
  }
  // A drag goes on outside the canvas until its button is released, as a desktop window's does.
  let held = 0;
  canvas.addEventListener('mousedown', (event) => {
    if (!shell || BUTTONS[event.button] === undefined) return;
    event.preventDefault();
    canvas.focus();
    track(event);
    ++held;
    Module._icosphere_mouse_button(shell, BUTTONS[event.button], 1);
  });
  window.addEventListener('mouseup', (event) => {
    if (!shell || !held || BUTTONS[event.button] === undefined) return;
    track(event);
    --held;
    Module._icosphere_mouse_button(shell, BUTTONS[event.button], 0);
  });
  window.addEventListener('mousemove', (event) => {
    if (!shell || (!held && event.target !== canvas)) return;
    track(event);
    Module._icosphere_cursor(shell, cursor[0], cursor[1]);
  });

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
    if (!shell) return;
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
      if (!shell) return;
      // The viewer prints its own reason for a picture it refuses, and keeps the texture it has.
      const loaded = withString(file.name, (name) => image
        ? withBytes(image.data, (pixels) => Module._icosphere_load_pixels(shell, pixels, image.width, image.height, name))
        : withBytes(bytes, (data) => Module._icosphere_load_bmp(shell, data, bytes.length, name)));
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
    event.dataTransfer.dropEffect = shell ? 'copy' : 'none';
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
    cursor,
    windowSize,
    // With ?size=WxH the canvas keeps that size instead of following the page's.
    openingSize(width, height, fixed) {
      if (!fixed) return;
      fixedSize = [width, height];
      canvas.classList.add('fixed');
      canvas.style.setProperty('--width', `${width}px`);
      canvas.style.setProperty('--height', `${height}px`);
    },
    // Called once the viewer exists, with the handle of its shell; the drawing buffer then
    // takes the device pixel ratio.
    started(handle) {
      shell = handle;
      sizes = `${canvas.width}x${canvas.height} ${canvas.width}x${canvas.height}`;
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
    // For the benchmark: the average milliseconds of `count` frames, each finished by the GPU,
    // and of as many frames that only clear the canvas.
    timeFrames(count) {
      return {frame: Module._icosphere_time_frames(shell, count, 0), clear: Module._icosphere_time_frames(shell, count, 1)};
    },
    // After Escape: the loop has ended and the viewer's GL objects are released.
    stopped() {
      shell = 0;
      chooser.disabled = true;
      show('The viewer has stopped (Escape). Reload the page to start it again.', 'stop');
    },
  };
})();
