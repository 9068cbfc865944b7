// Lamp-post model description for the scene.
var LAMP_MODEL = { obj: "lamp.obj", mtl: "lamp.mtl", height: 6 };
