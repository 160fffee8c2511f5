// The scene graph node of an image drawn anew for each frame (the orb's dashed rings and its
// arc): the image goes straight into a texture of an image node, with no painted item's surface
// to clear and copy it into first.
#pragma once

class QImage;
class QQuickWindow;
class QSGNode;

// `old` (a node this made, or null) showing `image` at the item's origin, at its device pixel
// ratio; null when there is nothing to show. The image is shown pixel for pixel, sampled the way
// a painted item's surface is: smooth sampling would send every frame down a slower path.
QSGNode *showFrame(QQuickWindow *window, QSGNode *old, const QImage &image);
