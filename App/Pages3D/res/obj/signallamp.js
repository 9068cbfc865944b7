// Signal-lamp model description for the scene.
var SIGNAL_LAMP_MODEL = { obj: "traffic_light.obj", mtl: "traffic_light.mtl", height: 5.2 };
