-- The measured time in microseconds, as finely as the system stamped its two
-- moments, and the step of the coarser stamp (NULL in answers kept before: whole
-- milliseconds); the display's refresh interval and a Wayland presentation's flags
ALTER TABLE answer ADD COLUMN raw_us INTEGER;
ALTER TABLE answer ADD COLUMN stamp_resolution_us INTEGER;
ALTER TABLE answer ADD COLUMN refresh_us INTEGER;
ALTER TABLE answer ADD COLUMN presentation_flags TEXT;
