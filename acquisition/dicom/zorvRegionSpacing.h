#ifndef ZORV_REGION_SPACING_H
#define ZORV_REGION_SPACING_H

struct zorvDicomFileFacts;

// An ultrasound image's pixel spacing where its first region gives it:
// the region's Physical Delta X and Y are in its Physical Units X and Y
// Direction (3 for centimetres), where GDCM takes them as they stand.
class zorvRegionSpacing {
public:
    // A spacing GDCM gives, in millimetres: ten times it where it is one
    // of the region's deltas and the region counts that one in
    // centimetres; as it is otherwise.
    static double inMillimetres(const zorvDicomFileFacts& facts, double spacing);
};

#endif
